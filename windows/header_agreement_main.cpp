// Runs the header-agreement checks as a Windows console program; its exit code is the number
// of checks that failed. Linking it also proves that the SDK's import libraries resolve.
int header_agreement_failures();
int header_agreement_wide_failures();

int main() { return header_agreement_failures() + header_agreement_wide_failures(); }

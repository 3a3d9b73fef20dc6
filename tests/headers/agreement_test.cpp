// The header-agreement program against our own headers: it compiling at all is most of the
// check; the rest runs here.
#include <gtest/gtest.h>

int header_agreement_failures();
int header_agreement_wide_failures();

TEST(HeaderAgreement, StorageAliasesAndColourPacking) { EXPECT_EQ(header_agreement_failures(), 0); }
TEST(HeaderAgreement, WideStringFunctionsAndGenericNames) { EXPECT_EQ(header_agreement_wide_failures(), 0); }

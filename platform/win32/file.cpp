// Files and the process: plain files opened, read, written and closed through handles, the
// program's path and command line, and the current directory. Paths are the system's, as
// programs give them (a program's own relative paths with '/' work on both systems).
#include "internal.h"

#include <journal.h>

#include "wide_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace win32 {

namespace {

// File handles are distinct values of their own, never reused, mapped to descriptors.
std::unordered_map<HANDLE, int>& files() {
    // The table is built on the first call, so code that runs before main can use it too.
    static std::unordered_map<HANDLE, int> table;
    return table;
}
// CreateFileA steps this by four for each file it opens: 0x20004, then 0x20008. CloseHandle drops
// the entry and the value does not come back, so a stale handle is reported as invalid and does
// not reach a newer file.
uintptr_t g_next_file = 0x20004;

// Callers must pass errno straight after the failed call, before another call can overwrite it. A
// code with no entry here becomes ERROR_GEN_FAILURE.
DWORD error_of_errno(int error) {
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    default: return ERROR_GEN_FAILURE;
    }
}

// The result -1 cannot clash with an entry, because CreateFileA stores only descriptors of zero or
// more. Callers therefore test for a negative value.
int descriptor(HANDLE file) {
    auto it = files().find(file);
    return it == files().end() ? -1 : it->second;
}

// Copies text into a buffer of `size` characters as GetModuleFileName does: cut short and
// still ended with a NUL, the result then the buffer's size and the last error
// ERROR_INSUFFICIENT_BUFFER; else the length without the NUL.
template <typename Char>
DWORD copy_truncated(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
    if (!buffer || size == 0) {
        set_last_error(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The test is >= because the NUL needs a place too. "abcd" into a size of 4 stores "abc" and a
    // NUL and returns 4; into a size of 5 it fits and returns 4 as its length.
    if (text.size() >= size) {
        std::copy(text.begin(), text.begin() + (size - 1), buffer);
        buffer[size - 1] = 0;
        set_last_error(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
}

// Copies text as GetCurrentDirectory does: a buffer too small takes nothing and the result
// is the size needed, NUL included.
template <typename Char>
DWORD copy_or_size(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
    // A caller can pass no buffer to learn the size. For "/tmp" a size of 4 gives 5 and writes
    // nothing, while a size of 5 gives 4, so a result below the size passed means the text was
    // copied.
    if (!buffer || text.size() >= size) return static_cast<DWORD>(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
}

std::string executable_path() {
    char path[4096];
    // readlink adds no NUL, so the string is built from the count it returns. A failure gives an
    // empty path.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string current_directory() {
    char path[4096];
    return getcwd(path, sizeof path) ? std::string(path) : std::string();
}

// The command line as Windows keeps it: the program's name and its arguments, each that
// holds a space in quotes.
std::string& command_line() {
    // The line is put together once, on the first call, and the same string serves every later
    // one.
    static std::string line = [] {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string out;
        size_t start = 0;
        while (start < all.size()) {
            // The system ends each argument with a NUL. The arguments game, -name and "my save"
            // become: game -name "my save".
            size_t end = all.find('\0', start);
            if (end == std::string::npos) end = all.size();
            std::string argument = all.substr(start, end - start);
            if (!out.empty()) out += ' ';
            // An empty argument is quoted as well, since it would otherwise vanish between two
            // spaces.
            bool quote = argument.empty() || argument.find_first_of(" \t") != std::string::npos;
            out += quote ? "\"" + argument + "\"" : argument;
            start = end + 1;
        }
        return out;
    }();
    return line;
}

// NULL stands for the program itself, and the only other module accepted is the program's own
// handle.
bool is_module(HMODULE module) { return !module || module == GetModuleHandleA(nullptr); }

}  // namespace

}  // namespace win32

using namespace win32;

extern "C" {

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR name, DWORD size) {
    if (!is_module(module)) {
        set_last_error(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return copy_truncated(executable_path(), name, size);
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR name, DWORD size) {
    if (!is_module(module)) {
        set_last_error(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    // The path is converted before it is cut, so the size counts wide characters and not UTF-8
    // bytes.
    return copy_truncated(wide_from_utf8(executable_path()), name, size);
}

DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer) { return copy_or_size(current_directory(), buffer, size); }

DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
    return copy_or_size(wide_from_utf8(current_directory()), buffer, size);
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR path) {
    if (!path || !*path) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (chdir(path) != 0) {
        set_last_error(errno == ENOENT ? ERROR_FILE_NOT_FOUND : error_of_errno(errno));
        return FALSE;
    }
    return TRUE;
}

// A null path is passed on so that the narrow form sets the last error for both.
BOOL WINAPI SetCurrentDirectoryW(LPCWSTR path) {
    if (!path) return SetCurrentDirectoryA(nullptr);
    return SetCurrentDirectoryA(utf8_from_wide(path).c_str());
}

// The pointer leads into the shared string, so the caller must not free it, and whatever is
// written through it shows in later calls.
LPSTR WINAPI GetCommandLineA(void) { return command_line().data(); }

// The wide text is a separate copy made on the first call; later changes to the narrow line do not
// reach it.
LPWSTR WINAPI GetCommandLineW(void) {
    static std::wstring line = wide_from_utf8(command_line());
    return line.data();
}

// Ends the program with its exit code; the C run-time's exit handlers run and its streams
// are flushed, as they are on Windows.
void WINAPI ExitProcess(UINT exitCode) { std::exit(static_cast<int>(exitCode)); }

// The share mode, security attributes, flags and template are only recorded in the journal; access
// and disposition alone decide how the file is opened.
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE templateFile) {
    journal::Call call("CreateFileA");
    call.str(name).arg(access).arg(shareMode).obj(security).arg(disposition).arg(flags).obj(templateFile);
    auto failed = [&](DWORD error) {
        set_last_error(error);
        return static_cast<HANDLE>(call.ret_obj(INVALID_HANDLE_VALUE));
    };
    HRESULT fault;
    // An injected fault returns before the file system is touched, so nothing is created or
    // emptied.
    if (journal::inject("CreateFileA", &fault)) return failed(error_from_fault(fault));
    if (!name || !*name) return failed(ERROR_PATH_NOT_FOUND);
    // GENERIC_ALL counts as both reading and writing. Access with none of these bits, such as 0,
    // opens the file read-only.
    bool reads = access & (GENERIC_READ | GENERIC_ALL);
    bool writes = access & (GENERIC_WRITE | GENERIC_ALL);
    int mode = reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    int create = 0;
    switch (disposition) {
    // O_EXCL makes open fail with EEXIST when the name is taken, which the caller sees as
    // ERROR_FILE_EXISTS.
    case CREATE_NEW: create = O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: create = O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    // Without O_TRUNC, a file that is already there keeps its contents.
    case OPEN_ALWAYS: create = O_CREAT; break;
    case TRUNCATE_EXISTING:
        if (!writes) return failed(ERROR_INVALID_PARAMETER);
        create = O_TRUNC;
        break;
    default: return failed(ERROR_INVALID_PARAMETER);
    }
    struct stat before;
    // This has to be asked before open, which may create the file; afterwards the name would exist
    // either way. The directory test is needed because a read-only open of a directory succeeds on
    // Linux.
    bool existed = stat(name, &before) == 0;
    if (existed && S_ISDIR(before.st_mode)) return failed(ERROR_ACCESS_DENIED);
    // The process's umask narrows the 0666 permissions of a new file. O_CLOEXEC keeps the
    // descriptor out of programs started by exec.
    int fd = open(name, mode | create | O_CLOEXEC, 0666);
    if (fd < 0) return failed(error_of_errno(errno));
    HANDLE file = reinterpret_cast<HANDLE>(g_next_file);
    g_next_file += 4;
    files().emplace(file, fd);
    journal::new_object(file);
    // Success says whether CREATE_ALWAYS or OPEN_ALWAYS found the file there already.
    bool always = disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
    set_last_error(always && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return static_cast<HANDLE>(call.ret_obj(file));
}

HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                          DWORD disposition, DWORD flags, HANDLE templateFile) {
    // The converted name lives in a local so that its pointer stays valid through the call. A null
    // name stays null and fails there.
    std::string narrow = name ? utf8_from_wide(name) : std::string();
    return CreateFileA(name ? narrow.c_str() : nullptr, access, shareMode, security, disposition, flags, templateFile);
}

BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
    journal::Call call("ReadFile");
    call.obj(file).arg(size);
    auto failed = [&](DWORD error) {
        set_last_error(error);
        return static_cast<BOOL>(call.ret_value(FALSE));
    };
    // The count is cleared before anything can fail, so no failure leaves an old value in it.
    if (read) *read = 0;
    HRESULT fault;
    if (journal::inject("ReadFile", &fault)) return failed(error_from_fault(fault));
    int fd = descriptor(file);
    if (fd < 0) return failed(ERROR_INVALID_HANDLE);
    // Without overlapped input the count is required; reading at an offset is not supported.
    if (!read || overlapped || (!buffer && size)) return failed(ERROR_INVALID_PARAMETER);
    size_t total = 0;
    // One read may return fewer bytes than asked, so the loop goes on until the size is met or the
    // file ends. Asking for 100 bytes of a 60-byte file reads 60, then 0, and succeeds with a
    // count of 60.
    while (total < size) {
        ssize_t n = ::read(fd, static_cast<char*>(buffer) + total, size - total);
        if (n < 0 && errno == EINTR) continue;
        // The handle was found in the table, so EBADF here means the file was not opened for
        // reading. The count stays 0 even if earlier rounds read some bytes.
        if (n < 0) return failed(errno == EBADF ? ERROR_ACCESS_DENIED : error_of_errno(errno));
        if (n == 0) break;  // the end of the file: success with fewer bytes
        total += static_cast<size_t>(n);
    }
    *read = static_cast<DWORD>(total);
    return static_cast<BOOL>(call.ret_value(TRUE));
}

BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    journal::Call call("WriteFile");
    call.obj(file).arg(size);
    auto failed = [&](DWORD error) {
        set_last_error(error);
        return static_cast<BOOL>(call.ret_value(FALSE));
    };
    if (written) *written = 0;
    HRESULT fault;
    if (journal::inject("WriteFile", &fault)) return failed(error_from_fault(fault));
    int fd = descriptor(file);
    if (fd < 0) return failed(ERROR_INVALID_HANDLE);
    // A null buffer is accepted only with a size of 0, where the loop does not run and the call
    // succeeds with a count of 0.
    if (!written || overlapped || (!buffer && size)) return failed(ERROR_INVALID_PARAMETER);
    size_t total = 0;
    while (total < size) {
        ssize_t n = ::write(fd, static_cast<const char*>(buffer) + total, size - total);
        if (n < 0 && errno == EINTR) continue;
        // Unlike ReadFile, a failure reports what was done before it: if the disk fills after 4096
        // of 10000 bytes, the count is 4096 and the last error ERROR_DISK_FULL.
        if (n < 0) {
            *written = static_cast<DWORD>(total);
            return failed(errno == EBADF ? ERROR_ACCESS_DENIED : error_of_errno(errno));
        }
        total += static_cast<size_t>(n);
    }
    *written = static_cast<DWORD>(total);
    return static_cast<BOOL>(call.ret_value(TRUE));
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD high) {
    int fd = descriptor(file);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        set_last_error(ERROR_INVALID_HANDLE);
        return INVALID_FILE_SIZE;
    }
    // The size is split into two 32-bit halves. For 5 GiB, 0x140000000, the high part is 1 and the
    // result 0x40000000; without a place for the high part, that half is dropped.
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (high) *high = static_cast<DWORD>(size >> 32);
    // A size whose low part reads as the failure value says so only through the last error.
    set_last_error(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

// The 64-bit size is stored whole, so the BOOL result alone tells failure from success. The handle
// is checked before the pointer.
BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
    int fd = descriptor(file);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        set_last_error(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!size) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size->QuadPart = static_cast<LONGLONG>(st.st_size);
    return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
    int fd = descriptor(file);
    if (fd < 0) {
        set_last_error(ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    // An unknown method becomes -1, which is none of the three seek constants.
    int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
    if (whence < 0) {
        set_last_error(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    // Without the high part the distance is a signed 32-bit one; with it, 64 bits.
    int64_t offset = distanceHigh ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                                          static_cast<uint32_t>(distance))
                                  : distance;
    // A high part of 1 with a distance of 0 moves 4 GiB forward, and -1 in both halves moves back
    // one byte. The low half is widened unsigned, or its sign would overwrite the high half.
    off_t at = lseek(fd, static_cast<off_t>(offset), whence);
    if (at < 0) {
        set_last_error(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // The high part is both input and output: the distance going in is replaced by the new
    // position.
    if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(at) >> 32);
    // A position whose low half is 0xFFFFFFFF looks like INVALID_SET_FILE_POINTER, so the cleared
    // last error is what marks it as a success.
    set_last_error(ERROR_SUCCESS);
    return static_cast<DWORD>(at);
}

BOOL WINAPI CloseHandle(HANDLE object) {
    journal::Call call("CloseHandle");
    call.obj(object);
    // Only handles from CreateFileA are in this table; anything else, and a second close of the
    // same handle, fails.
    auto it = files().find(object);
    if (it == files().end()) {
        set_last_error(ERROR_INVALID_HANDLE);
        return static_cast<BOOL>(call.ret_value(FALSE));
    }
    // The descriptor is read from the entry before the erase, which makes the iterator invalid.
    close(it->second);
    files().erase(it);
    return static_cast<BOOL>(call.ret_value(TRUE));
}

BOOL WINAPI DeleteFileA(LPCSTR name) {
    if (!name || unlink(name) != 0) {
        // errno means something only if unlink ran, so a null name gets its own error.
        set_last_error(name ? error_of_errno(errno) : ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

BOOL WINAPI DeleteFileW(LPCWSTR name) { return name ? DeleteFileA(utf8_from_wide(name).c_str()) : DeleteFileA(nullptr); }

DWORD WINAPI GetFileAttributesA(LPCSTR name) {
    struct stat st;
    if (!name || stat(name, &st) != 0) {
        set_last_error(name ? error_of_errno(errno) : ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    // Directories are answered first, so one that cannot be written is still reported as a
    // directory and not as read-only.
    if (S_ISDIR(st.st_mode)) return FILE_ATTRIBUTE_DIRECTORY;
    return access(name, W_OK) == 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR name) {
    return name ? GetFileAttributesA(utf8_from_wide(name).c_str()) : GetFileAttributesA(nullptr);
}

}  // extern "C"

// The D3DX shader entry points: HLSL compilation (from memory and from a file), assembly,
// disassembly, and the shader's version and size.
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "hlsl.h"
#include "journal.h"
#include "shader_internal.h"
#include "sm2.h"

#include <wide_text.h>

namespace {

// Text as a buffer: NUL-terminated, as callers print it directly.
ID3DXBuffer* text_buffer(const std::string& text) { return d3dx9::new_buffer(text.c_str(), text.size() + 1); }

// Keeps a failed open apart from a failed read, because the X1505 message given to the caller says
// which of the two happened.
enum class FileRead { Ok, CannotOpen, CannotRead };

// The whole file. A folder opens but does not read, which is an error here, not an empty text.
FileRead read_file(const char* path, std::string* text) {
    // Binary mode keeps the bytes as they are on disk, with no newline translation.
    std::FILE* f = std::fopen(path, "rb");
    // The caller's text is cleared only once the file is open, so after CannotOpen it still holds
    // whatever it held before.
    if (!f) return FileRead::CannotOpen;
    text->clear();
    char buffer[65536];
    // fread returns 0 both at the end of the file and on an error, so the loop's end alone does
    // not show that the whole file was read.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text->append(buffer, n);
    // The error flag belongs to the open stream and has to be taken before fclose. On CannotRead
    // the text may hold the part that was read before the failure.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return failed ? FileRead::CannotRead : FileRead::Ok;
}

// #include through the caller's ID3DXInclude. With no handler, a shader compiled from a file
// finds its includes as D3DX does, beside the file that includes them; from memory every
// #include then fails, and the message names the file asked for.
class Includes final : public hlsl::IncludeHandler {
public:
    // Registers the top file under its own name, which is the entry open_beside needs to find the
    // folder for the first level of includes. With a null file the map starts empty and every
    // lookup in it fails.
    Includes(ID3DXInclude* handler, const char* file) : handler_(handler) {
        if (file) paths_[file] = file;
    }
    // Buffers recorded in opened_ stay open until here, since a nested include may still need one
    // as its parent. Entries exist only when there is a handler, so handler_ is not null inside
    // the loop.
    ~Includes() override {
        for (auto& [name, data] : opened_)
            if (data) handler_->Close(data);
    }

    // Fills text for one #include and returns false when it cannot be supplied. A handler, when
    // given, is the only source: if it refuses a file, the folder search is not tried as a second
    // choice.
    bool open(bool system, const std::string& name, const std::string& from, std::string* text) override {
        if (!handler_) return open_beside(name, from, text);
        // The parent's data, as the handler gave it, tells it where the including file was.
        LPCVOID parent = nullptr;
        // Only files that came through the handler are in the map, so an include from a source not
        // opened that way passes a null parent.
        auto it = opened_.find(from);
        if (it != opened_.end()) parent = it->second;
        LPCVOID data = nullptr;
        UINT bytes = 0;
        // A null pointer with zero bytes is accepted as an empty include. A null pointer with a
        // nonzero size counts as a failure, because there is nothing to copy.
        if (FAILED(handler_->Open(system ? D3DXINC_SYSTEM : D3DXINC_LOCAL, name.c_str(), parent, &data, &bytes)) ||
            (!data && bytes))
            return false;
        // The text is copied by its byte count, so the handler's data need not be NUL-terminated.
        text->assign(static_cast<const char*>(data), bytes);
        opened_.insert({name, data});
        return true;
    }

private:
    ID3DXInclude* handler_;
    // The handler's data by include name, used both to find a parent and to know what to close.
    std::map<std::string, LPCVOID> opened_;
    std::map<std::string, std::string> paths_;  // file name as the shader says it -> where it was read

    // Resolves a name against the folder of the including file, not the current directory. If
    // "fx/main.fx" includes "..\common.h", the path tried is "fx/../common.h".
    bool open_beside(const std::string& name, const std::string& from, std::string* text) {
        auto it = paths_.find(from);
        if (it == paths_.end()) return false;
        // Slashes are changed in this copy only; name keeps the shader's spelling, which is the
        // key stored in paths_ below.
        std::string path = name;
        for (char& c : path)
            if (c == '\\') c = '/';  // "..\common.h", as written on Windows
        const bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
        // The including path may use either kind of slash. The cut at slash + 1 keeps the
        // separator, so "fx/main.fx" gives "fx/". A path with no slash has no folder to add, and
        // the name is then used as it stands.
        size_t slash = it->second.find_last_of("/\\");
        if (!absolute && slash != std::string::npos) path = it->second.substr(0, slash + 1) + path;
        if (read_file(path.c_str(), text) != FileRead::Ok) return false;
        // Recorded so that this file's own includes can be resolved in turn: "inc/a.h" read from
        // "fx/inc/a.h" makes its "b.h" come from "fx/inc/b.h".
        paths_[name] = path;
        return true;
    }
};

// The 1.x profiles compile to their 2.0 counterparts: every 1.x program is one that 2.0
// can run, and the device takes only 2.0 code.
std::string shader_model_2_profile(const std::string& profile) {
    if (profile == "vs_1_1") return "vs_2_0";
    if (profile == "ps_1_1" || profile == "ps_1_2" || profile == "ps_1_3" || profile == "ps_1_4") return "ps_2_0";
    // Any other profile, including an unknown one, passes through unchanged and is left for
    // hlsl::compile to judge.
    return profile;
}

// The shared path behind compile_shader and both D3DXCompileShader entry points. The function and
// profile must not be null, as they become std::string here; code, errors and table may each be
// null. Outputs are written only when there is something to store, so callers that need null on
// failure must clear them first.
HRESULT compile(const std::string& source, const std::string& name, const D3DXMACRO* defines, ID3DXInclude* include,
                LPCSTR function, LPCSTR profile, DWORD flags, LPD3DXBUFFER* code, LPD3DXBUFFER* errors, LPD3DXCONSTANTTABLE* table,
                const char* file = nullptr) {
    hlsl::Options o;
    o.entry = function;
    o.profile = shader_model_2_profile(profile);
    o.flags = flags;
    // The array has no count and ends at the first entry with a null Name. A null Definition
    // becomes an empty one: {"A","1"}, {"B",NULL}, {NULL,NULL} gives A as 1 and B as empty.
    for (const D3DXMACRO* m = defines; m && m->Name; ++m) o.macros.push_back({m->Name, m->Definition ? m->Definition : ""});
    // The options hold only a pointer to this object, so it must live until hlsl::compile has
    // returned. Its destructor then closes the handler's buffers on every way out.
    Includes includes(include, file);
    o.include = &includes;
    hlsl::Result r;
    // Turns exhausted memory in the compiler into an HRESULT; the exception would otherwise travel
    // out through an extern "C" entry point.
    try {
        r = hlsl::compile(source, name, o);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // On a compile error only the messages are handed over; code and table are left untouched.
    if (!r.ok) {
        if (errors && !r.messages.empty()) *errors = text_buffer(r.messages);
        return E_FAIL;
    }
    // The code is counted in 32-bit tokens and the buffer in bytes, so 50 tokens need 200 bytes.
    ID3DXBuffer* c = d3dx9::new_buffer(r.code.data(), r.code.size() * 4);
    ID3DXConstantTable* t = nullptr;
    if (!c) return E_OUTOFMEMORY;
    // The table is built before any output is written. If that fails, the code buffer is released
    // and the caller does not receive code without the table it asked for.
    if (table) {
        HRESULT hr = d3dx9::new_constant_table(reinterpret_cast<const DWORD*>(r.code.data()), &t);
        if (FAILED(hr)) {
            c->Release();
            return hr;
        }
    }
    // A successful compilation can have messages too, so an error buffer that is not null does not
    // mean failure; only the HRESULT tells.
    if (errors && !r.messages.empty()) *errors = text_buffer(r.messages);
    // The buffer's reference passes to the caller. With nowhere to store it, it is released here,
    // so a caller can compile just for the messages or the table.
    if (code) *code = c;
    else c->Release();
    if (table) *table = t;
    return S_OK;
}

// Entry points call this before the injected result and the argument checks, so an early return
// leaves null outputs and not stale pointers. Each pointer is optional.
void clear(LPD3DXBUFFER* code, LPD3DXBUFFER* errors, LPD3DXCONSTANTTABLE* table) {
    if (code) *code = nullptr;
    if (errors) *errors = nullptr;
    if (table) *table = nullptr;
}

// Reads the outputs back after the work, which relies on clear having set them first: one that was
// never filled is then recorded as null.
void record_outputs(journal::Call& call, LPD3DXBUFFER* code, LPD3DXBUFFER* errors, LPD3DXCONSTANTTABLE* table) {
    call.obj(code ? *code : nullptr).obj(errors ? *errors : nullptr).obj(table ? *table : nullptr);
}

}  // namespace

namespace d3dx9 {

// Compiles without a constant table. It does not clear code or errors, so the caller should set
// them to null before the call.
HRESULT compile_shader(const std::string& source, const std::string& name, const D3DXMACRO* defines,
                       ID3DXInclude* include, const char* entry, const char* profile, DWORD flags,
                       ID3DXBuffer** code, ID3DXBuffer** errors, const char* file) {
    return compile(source, name, defines, include, entry, profile, flags, code, errors, nullptr, file);
}

// The file name is copied, but the ID3DXInclude is only pointed to and must outlive the returned
// object, whose destructor may still call Close on it.
std::unique_ptr<hlsl::IncludeHandler> new_include_handler(ID3DXInclude* include, const char* file) {
    return std::make_unique<Includes>(include, file);
}

// For callers that need no reason for a failure: a file that cannot be opened and one that cannot
// be read both give false.
bool read_whole_file(const char* path, std::string* text) { return read_file(path, text) == FileRead::Ok; }

}  // namespace d3dx9

extern "C" HRESULT WINAPI D3DXCompileShader(LPCSTR pSrcData, UINT SrcDataLen, CONST D3DXMACRO* pDefines,
                                            LPD3DXINCLUDE pInclude, LPCSTR pFunctionName, LPCSTR pProfile,
                                            DWORD Flags, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs,
                                            LPD3DXCONSTANTTABLE* ppConstantTable) {
    journal::Call call("D3DXCompileShader");
    call.arg(SrcDataLen).str(pFunctionName).str(pProfile).arg(static_cast<unsigned long>(Flags));
    clear(ppShader, ppErrorMsgs, ppConstantTable);
    HRESULT hr;
    // An injected result ends the call before the arguments are looked at, so it is returned even
    // for arguments that would be rejected below.
    if (journal::inject("D3DXCompileShader", &hr)) return call.ret(hr);
    if (!pSrcData || !pFunctionName || !pProfile) return call.ret(D3DERR_INVALIDCALL);
    // The length comes from the caller, so the source need not end in a NUL.
    std::string source(pSrcData, SrcDataLen);
    hr = compile(source, "memory", pDefines, pInclude, pFunctionName, pProfile, Flags, ppShader, ppErrorMsgs,
                 ppConstantTable);
    record_outputs(call, ppShader, ppErrorMsgs, ppConstantTable);
    return call.ret(hr);
}

extern "C" HRESULT WINAPI D3DXCompileShaderFromFileA(LPCSTR pSrcFile, CONST D3DXMACRO* pDefines,
                                                     LPD3DXINCLUDE pInclude, LPCSTR pFunctionName,
                                                     LPCSTR pProfile, DWORD Flags, LPD3DXBUFFER* ppShader,
                                                     LPD3DXBUFFER* ppErrorMsgs,
                                                     LPD3DXCONSTANTTABLE* ppConstantTable) {
    journal::Call call("D3DXCompileShaderFromFileA");
    call.str(pSrcFile).str(pFunctionName).str(pProfile).arg(static_cast<unsigned long>(Flags));
    clear(ppShader, ppErrorMsgs, ppConstantTable);
    HRESULT hr;
    if (journal::inject("D3DXCompileShaderFromFileA", &hr)) return call.ret(hr);
    if (!pSrcFile || !pFunctionName || !pProfile) return call.ret(D3DERR_INVALIDCALL);
    std::string text;
    const FileRead read = read_file(pSrcFile, &text);
    // An unreadable file gives E_FAIL with a message, while a null argument gives
    // D3DERR_INVALIDCALL with none. For a missing "a.fx" the text is: error X1505: could not open
    // source file 'a.fx'.
    if (read != FileRead::Ok) {
        if (ppErrorMsgs)
            *ppErrorMsgs = text_buffer(std::string("error X1505: could not ") + (read == FileRead::CannotOpen ? "open" : "read") +
                                       " source file '" + pSrcFile + "'\n");
        record_outputs(call, ppShader, ppErrorMsgs, ppConstantTable);
        return call.ret(E_FAIL);
    }
    // The path is passed twice: as the source's name, and as the file whose folder is searched for
    // includes when there is no handler. Both must be the same string for the lookup by name to
    // find the top file.
    hr = compile(text, pSrcFile, pDefines, pInclude, pFunctionName, pProfile, Flags, ppShader, ppErrorMsgs,
                 ppConstantTable, pSrcFile);
    record_outputs(call, ppShader, ppErrorMsgs, ppConstantTable);
    return call.ret(hr);
}

namespace {

// Macros, conditions and #include, for the assembler and D3DXPreprocessShader; `file` is the
// path the text was read from, whose folder #include searches with no handler.
bool preprocess_shader(const std::string& text, const char* name, const D3DXMACRO* defines, ID3DXInclude* include,
                       const char* file, std::string* out, std::string* messages) {
    // Only the macros and the include handler are set; entry point, profile and flags keep their
    // defaults, as no code is generated here.
    hlsl::Options o;
    for (const D3DXMACRO* m = defines; m && m->Name; ++m) o.macros.push_back({m->Name, m->Definition ? m->Definition : ""});
    Includes includes(include, file);
    o.include = &includes;
    return hlsl::preprocess_text(text, name, o, out, messages);
}

// D3DXAssembleShader's work over a text, named `name` in messages.
HRESULT assemble_shader(std::string text, const char* name, const D3DXMACRO* defines, ID3DXInclude* include,
                        DWORD flags, const char* file, LPD3DXBUFFER* ppShader, LPD3DXBUFFER* ppErrorMsgs) {
    // Macros, conditions and #include go through the HLSL preprocessor first, when there are any.
    bool directives = text.rfind("#", 0) == 0 || text.find("\n#") != std::string::npos;
    // Text with none of these goes to the assembler as it came. A defines pointer that is not null
    // is enough to run the preprocessor, even if its list is empty.
    if (defines || include || directives) {
        std::string out, messages;
        if (!preprocess_shader(text, name, defines, include, file, &out, &messages)) {
            if (ppErrorMsgs) *ppErrorMsgs = text_buffer(messages);
            // Bad source is D3DXERR_INVALIDDATA throughout the assembler path, unlike compile,
            // which returns E_FAIL.
            return D3DXERR_INVALIDDATA;
        }
        text = out;
    }
    sm2::AsmResult r = sm2::assemble(text, name);
    if (!r.ok()) {
        if (ppErrorMsgs) *ppErrorMsgs = text_buffer(r.messages);
        return D3DXERR_INVALIDDATA;
    }
    std::string why;
    // Validation is a second check on tokens that have already assembled. A stream rejected only
    // because the validator does not support its version is let through. That case is recognised
    // by the wording of the reason, so changing that phrase in sm2::validate would make such
    // shaders fail here.
    if (!(flags & D3DXSHADER_SKIPVALIDATION) && sm2::validate(r.tokens.data(), r.tokens.size() * 4, &why) != S_OK &&
        why.find("not a supported shader version") == std::string::npos) {
        if (ppErrorMsgs) *ppErrorMsgs = text_buffer(std::string(name) + ": error X5000: " + why + "\n");
        return D3DXERR_INVALIDDATA;
    }
    // Messages from a successful assembly are passed on as well, after validation, so they do not
    // get in the way of a validation error.
    if (ppErrorMsgs && !r.messages.empty()) *ppErrorMsgs = text_buffer(r.messages);
    // Without ppShader the text is still assembled and validated, and the result is simply
    // dropped.
    if (ppShader) {
        *ppShader = d3dx9::new_buffer(r.tokens.data(), r.tokens.size() * 4);
        if (!*ppShader) return E_OUTOFMEMORY;
    }
    return S_OK;
}

// A file's text, or the error a compilation from it gives when it cannot be read.
HRESULT read_source(const char* path, std::string* text, LPD3DXBUFFER* ppErrorMsgs) {
    // The message buffer is filled here on failure, so callers only need to pass the HRESULT on.
    const FileRead read = read_file(path, text);
    if (read == FileRead::Ok) return S_OK;
    if (ppErrorMsgs)
        *ppErrorMsgs = text_buffer(std::string("error X1505: could not ") + (read == FileRead::CannotOpen ? "open" : "read") +
                                   " source file '" + path + "'\n");
    return E_FAIL;
}

}  // namespace

extern "C" HRESULT WINAPI D3DXAssembleShader(LPCSTR pSrcData, UINT SrcDataLen, CONST D3DXMACRO* pDefines,
                                             LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXBUFFER* ppShader,
                                             LPD3DXBUFFER* ppErrorMsgs) {
    journal::Call call("D3DXAssembleShader");
    call.arg(SrcDataLen).arg(static_cast<unsigned long>(Flags));
    clear(ppShader, ppErrorMsgs, nullptr);
    HRESULT hr;
    if (journal::inject("D3DXAssembleShader", &hr)) return call.ret(hr);
    if (!pSrcData) return call.ret(D3DERR_INVALIDCALL);
    // With no file path, an #include can be served only by the caller's handler.
    hr = assemble_shader(std::string(pSrcData, SrcDataLen), "memory", pDefines, pInclude, Flags, nullptr, ppShader,
                         ppErrorMsgs);
    // Only the code buffer is recorded, and only on success; the error buffer is not.
    if (SUCCEEDED(hr)) call.obj(ppShader ? *ppShader : nullptr);
    return call.ret(hr);
}

extern "C" HRESULT WINAPI D3DXAssembleShaderFromFileA(LPCSTR pSrcFile, CONST D3DXMACRO* pDefines,
                                                      LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXBUFFER* ppShader,
                                                      LPD3DXBUFFER* ppErrorMsgs) {
    journal::Call call("D3DXAssembleShaderFromFileA");
    call.str(pSrcFile).arg(static_cast<unsigned long>(Flags));
    clear(ppShader, ppErrorMsgs, nullptr);
    HRESULT hr;
    if (journal::inject("D3DXAssembleShaderFromFileA", &hr)) return call.ret(hr);
    if (!pSrcFile) return call.ret(D3DERR_INVALIDCALL);
    std::string text;
    hr = read_source(pSrcFile, &text, ppErrorMsgs);
    // Assembly runs only if the file was read; otherwise the read error and its message stay as
    // the result.
    if (SUCCEEDED(hr)) hr = assemble_shader(text, pSrcFile, pDefines, pInclude, Flags, pSrcFile, ppShader, ppErrorMsgs);
    if (SUCCEEDED(hr)) call.obj(ppShader ? *ppShader : nullptr);
    return call.ret(hr);
}

extern "C" HRESULT WINAPI D3DXPreprocessShader(LPCSTR pSrcData, UINT SrcDataSize, CONST D3DXMACRO* pDefines,
                                               LPD3DXINCLUDE pInclude, LPD3DXBUFFER* ppShaderText,
                                               LPD3DXBUFFER* ppErrorMsgs) {
    journal::Call call("D3DXPreprocessShader");
    call.arg(SrcDataSize);
    clear(ppShaderText, ppErrorMsgs, nullptr);
    HRESULT hr;
    if (journal::inject("D3DXPreprocessShader", &hr)) return call.ret(hr);
    // The text is this call's only product, so here the output pointer is required, unlike
    // ppShader in the assemble and compile calls.
    if (!pSrcData || !ppShaderText) return call.ret(D3DERR_INVALIDCALL);
    std::string out, messages;
    if (!preprocess_shader(std::string(pSrcData, SrcDataSize), "memory", pDefines, pInclude, nullptr, &out, &messages)) {
        if (ppErrorMsgs) *ppErrorMsgs = text_buffer(messages);
        return call.ret(D3DXERR_INVALIDDATA);
    }
    *ppShaderText = text_buffer(out);
    if (!*ppShaderText) return call.ret(E_OUTOFMEMORY);
    return call.ret(S_OK);
}

extern "C" HRESULT WINAPI D3DXPreprocessShaderFromFileA(LPCSTR pSrcFile, CONST D3DXMACRO* pDefines,
                                                        LPD3DXINCLUDE pInclude, LPD3DXBUFFER* ppShaderText,
                                                        LPD3DXBUFFER* ppErrorMsgs) {
    journal::Call call("D3DXPreprocessShaderFromFileA");
    call.str(pSrcFile);
    clear(ppShaderText, ppErrorMsgs, nullptr);
    HRESULT hr;
    if (journal::inject("D3DXPreprocessShaderFromFileA", &hr)) return call.ret(hr);
    if (!pSrcFile || !ppShaderText) return call.ret(D3DERR_INVALIDCALL);
    std::string text;
    hr = read_source(pSrcFile, &text, ppErrorMsgs);
    // read_source has already stored the X1505 message, so the result is returned as it is.
    if (FAILED(hr)) return call.ret(hr);
    std::string out, messages;
    if (!preprocess_shader(text, pSrcFile, pDefines, pInclude, pSrcFile, &out, &messages)) {
        if (ppErrorMsgs) *ppErrorMsgs = text_buffer(messages);
        return call.ret(D3DXERR_INVALIDDATA);
    }
    *ppShaderText = text_buffer(out);
    if (!*ppShaderText) return call.ret(E_OUTOFMEMORY);
    return call.ret(S_OK);
}

extern "C" HRESULT WINAPI D3DXDisassembleShader(CONST DWORD* pShader, BOOL EnableColorCode, LPCSTR pComments,
                                                LPD3DXBUFFER* ppDisassembly) {
    journal::Call call("D3DXDisassembleShader");
    call.arg(static_cast<int>(EnableColorCode)).str(pComments);
    if (ppDisassembly) *ppDisassembly = nullptr;
    HRESULT hr;
    if (journal::inject("D3DXDisassembleShader", &hr)) return call.ret(hr);
    if (!pShader || !ppDisassembly) return call.ret(D3DERR_INVALIDCALL);
    const uint32_t* tokens = reinterpret_cast<const uint32_t*>(pShader);
    // The caller gives no length, so it is worked out from the tokens themselves. A size of 0 is
    // treated as an invalid stream and is never passed to the disassembler.
    size_t size = sm2::stream_size(tokens, 1u << 24);
    std::string listing, why;
    if (size == 0 || !sm2::disassemble(tokens, size, &listing, &why)) return call.ret(D3DXERR_INVALIDDATA);
    // Added before the HTML wrapping, so that the comment line ends up inside the page's pre
    // block, above the listing.
    if (pComments) listing = std::string("// ") + pComments + "\n" + listing;
    // Colour coding asks for an HTML page; the listing is wrapped as one.
    if (EnableColorCode) listing = "<html><body><pre>\n" + listing + "</pre></body></html>\n";
    *ppDisassembly = text_buffer(listing);
    if (!*ppDisassembly) return call.ret(E_OUTOFMEMORY);
    call.obj(*ppDisassembly);
    return call.ret(S_OK);
}

extern "C" DWORD WINAPI D3DXGetShaderVersion(CONST DWORD* pFunction) {
    journal::Call call("D3DXGetShaderVersion");
    // The version is the first token of the stream, returned without checking the rest: 0xFFFE0200
    // is vs_2_0. A null pointer gives 0.
    return static_cast<DWORD>(call.ret_value(pFunction ? pFunction[0] : 0));
}

extern "C" UINT WINAPI D3DXGetShaderSize(CONST DWORD* pFunction) {
    journal::Call call("D3DXGetShaderSize");
    // A null pointer gives a size of 0 without reading anything.
    size_t size = pFunction ? sm2::stream_size(reinterpret_cast<const uint32_t*>(pFunction), 1u << 24) : 0;
    return static_cast<UINT>(call.ret_value(static_cast<long long>(size)));
}

// The highest profiles the device runs, from its caps; NULL without a device.
extern "C" LPCSTR WINAPI D3DXGetVertexShaderProfile(LPDIRECT3DDEVICE9 pDevice) {
    journal::Call call("D3DXGetVertexShaderProfile");
    call.obj(pDevice);
    D3DCAPS9 caps;
    // The null test comes first so that the device is called only when there is one, and caps is
    // read only after the call has filled it.
    if (!pDevice || FAILED(pDevice->GetDeviceCaps(&caps))) return nullptr;
    // vs_2_a takes what its profile adds to vs_2_0: 13 temporaries, dynamic flow control and
    // predication.
    const D3DVSHADERCAPS2_0& x = caps.VS20Caps;
    // All three conditions must hold. A device with 12 temporaries gets plain vs_2_0, whatever its
    // flow control depth and predication.
    const bool vs_2_a = x.NumTemps >= 13 && x.DynamicFlowControlDepth >= D3DVS20_MAX_DYNAMICFLOWCONTROLDEPTH &&
                        (x.Caps & D3DVS20CAPS_PREDICATION);
    // Tested from the highest version down, so the first match is the best one. The vs_2_a result
    // matters only for versions from 2.0 up to but not including 3.0. Below 1.1 there is no
    // profile and the result is null.
    const LPCSTR profile = caps.VertexShaderVersion >= D3DVS_VERSION(3, 0)   ? "vs_3_0"
                           : caps.VertexShaderVersion >= D3DVS_VERSION(2, 0) ? (vs_2_a ? "vs_2_a" : "vs_2_0")
                           : caps.VertexShaderVersion >= D3DVS_VERSION(1, 1) ? "vs_1_1"
                                                                             : nullptr;
    call.done();
    return profile;
}

extern "C" LPCSTR WINAPI D3DXGetPixelShaderProfile(LPDIRECT3DDEVICE9 pDevice) {
    journal::Call call("D3DXGetPixelShaderProfile");
    call.obj(pDevice);
    D3DCAPS9 caps;
    if (!pDevice || FAILED(pDevice->GetDeviceCaps(&caps))) return nullptr;
    // The 2_x profiles take what their descriptions add to ps_2_0; a device that has all of
    // ps_2_a's also has ps_2_b's but for its temporaries, and ps_2_a, named first, wins.
    const D3DPSHADERCAPS2_0& x = caps.PS20Caps;
    // The capability bits ps_2_a needs, gathered in one mask so they can be tested together.
    const DWORD all_2_a = D3DPS20CAPS_ARBITRARYSWIZZLE | D3DPS20CAPS_GRADIENTINSTRUCTIONS | D3DPS20CAPS_PREDICATION |
                          D3DPS20CAPS_NODEPENDENTREADLIMIT | D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT;
    // Comparing with the whole mask demands every bit; a test for nonzero would accept a device
    // with just one of them.
    const bool ps_2_a = x.NumTemps >= 22 && (x.Caps & all_2_a) == all_2_a;
    // Needs more temporaries but only one capability bit. A device with 32 temporaries and no
    // instruction limit on textures, but no arbitrary swizzle, gets ps_2_b; one with 22
    // temporaries and all five bits gets ps_2_a.
    const bool ps_2_b = x.NumTemps >= 32 && (x.Caps & D3DPS20CAPS_NOTEXINSTRUCTIONLIMIT);
    // Versions 1.2 and 1.3 have no line of their own, so a device reporting either is given
    // ps_1_1.
    const LPCSTR profile = caps.PixelShaderVersion >= D3DPS_VERSION(3, 0)   ? "ps_3_0"
                           : caps.PixelShaderVersion >= D3DPS_VERSION(2, 0) ? (ps_2_a ? "ps_2_a" : ps_2_b ? "ps_2_b" : "ps_2_0")
                           : caps.PixelShaderVersion >= D3DPS_VERSION(1, 4) ? "ps_1_4"
                           : caps.PixelShaderVersion >= D3DPS_VERSION(1, 1) ? "ps_1_1"
                                                                            : nullptr;
    call.done();
    return profile;
}

extern "C" HRESULT WINAPI D3DXAssembleShaderFromFileW(LPCWSTR pSrcFile, CONST D3DXMACRO* pDefines,
                                                      LPD3DXINCLUDE pInclude, DWORD Flags, LPD3DXBUFFER* ppShader,
                                                      LPD3DXBUFFER* ppErrorMsgs) {
    // The converted path is a local that lives until the call below returns. Null is kept apart
    // from an empty name: null is passed on and rejected as D3DERR_INVALIDCALL, whereas an empty
    // string goes on to be opened as a file.
    const std::string path = pSrcFile ? win32::utf8_from_wide(pSrcFile) : std::string();
    return D3DXAssembleShaderFromFileA(pSrcFile ? path.c_str() : nullptr, pDefines, pInclude, Flags, ppShader,
                                       ppErrorMsgs);
}

extern "C" HRESULT WINAPI D3DXPreprocessShaderFromFileW(LPCWSTR pSrcFile, CONST D3DXMACRO* pDefines,
                                                        LPD3DXINCLUDE pInclude, LPD3DXBUFFER* ppShaderText,
                                                        LPD3DXBUFFER* ppErrorMsgs) {
    // Null is again passed on as null, so the argument check in the A version decides. The journal
    // entry is also made there, under the A version's name.
    const std::string path = pSrcFile ? win32::utf8_from_wide(pSrcFile) : std::string();
    return D3DXPreprocessShaderFromFileA(pSrcFile ? path.c_str() : nullptr, pDefines, pInclude, ppShaderText,
                                         ppErrorMsgs);
}

// Helpers shared by the test programs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace orvane::test {

// A private folder that is removed, with everything in it, at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path; }
    std::string File(const std::string& name) const { return (path / name).string(); }

private:
    std::filesystem::path path;
};

// The folder of test inputs of one kind: tests/inputs/<kind>.
std::filesystem::path InputDir(const std::string& kind);

std::vector<unsigned char> ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::vector<unsigned char>& bytes);

// Runs body in a child process that obeys file permissions: when the tests
// run as root, the child first gives up every capability, so that only the
// permission bits decide, as for any owner. Gives body's result, or -1 when
// the child did not end by itself. The child ends without running the
// parent's destructors.
int RunUnprivileged(const std::function<int()>& body);

// An environment variable set (or unset, for null) for a scope, then put
// back as it was.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name, saved;
    bool wasSet = false;
};

// Collects what the framework writes to the debugger output while alive.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;
    const std::string& Text() const { return text; }
    void Clear() { text.clear(); }

private:
    static void Sink(const char* text, void* self);
    std::string text;
};

}  // namespace orvane::test

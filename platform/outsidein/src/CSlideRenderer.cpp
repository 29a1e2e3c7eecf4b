#include "CSlideRenderer.h"

#include "SlideToolOutput.h"

#include "outsidein/SccViewer.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

// LibreOffice's first start in a fresh profile takes a while; a conversion
// that runs past this is taken as failed.
constexpr int kConvertSeconds = 180;
constexpr int kToolSeconds = 60;
constexpr long kMaxSide = 4096;

bool IsExecutable(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The program's path on PATH, or empty.
std::string FindProgram(const char* name)
{
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "";
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(':', start);
        if (end == std::string::npos)
            end = list.size();
        std::string folder = list.substr(start, end - start);
        if (!folder.empty()) {
            std::string candidate = folder + "/" + name;
            if (IsExecutable(candidate))
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

std::string FindOffice()
{
    std::string office = FindProgram("soffice");
    return office.empty() ? FindProgram("libreoffice") : office;
}

// Runs the program with these arguments, its output to the file (or
// nowhere), and waits at most seconds. 0 when it ran and exited with 0.
long Run(const std::string& program, const std::vector<std::string>& arguments, const std::string& output,
         int seconds)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.empty() ? "/dev/null" : output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return kSccVwErrGeneric;
    const time_t deadline = std::time(nullptr) + seconds;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return kSccVwErrGeneric;
        if (std::time(nullptr) > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return kSccVwErrGeneric;
        }
        ::usleep(20000);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : kSccVwErrCannotOpen;
}

void RemoveTree(const std::string& path)
{
    DIR* dir = ::opendir(path.c_str());
    if (dir) {
        while (dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            const std::string child = path + "/" + entry->d_name;
            struct stat st;
            if (::lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveTree(child);
            else
                ::unlink(child.c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(path.c_str());
}

// A file URL for LibreOffice's profile setting.
std::string FileUrl(const std::string& path)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/._-~", c)) {
            url += char(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

CSlideRenderer::~CSlideRenderer() { Close(); }

bool CSlideRenderer::Available()
{
    return !FindOffice().empty() && !FindProgram("pdfinfo").empty() && !FindProgram("pdftoppm").empty();
}

void CSlideRenderer::Close()
{
    if (!folder.empty())
        RemoveTree(folder);
    folder.clear();
    pdf.clear();
    pages = 0;
}

long CSlideRenderer::Open(const std::string& path)
{
    Close();
    const std::string office = FindOffice();
    const std::string info = FindProgram("pdfinfo");
    if (office.empty() || info.empty() || FindProgram("pdftoppm").empty())
        return kSccVwErrGeneric;
    if (!IsExecutable(office) || ::access(path.c_str(), R_OK) != 0)
        return kSccVwErrCannotOpen;
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/orvane-slides-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!::mkdtemp(name.data()))
        return kSccVwErrGeneric;
    folder = name.data();

    // The presentation under a plain name of ours, so that the PDF's name
    // is known whatever the file is called.
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    const std::string extension = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                      ? path.substr(dot)
                                      : std::string();
    const std::string source = folder + "/slides" + extension;
    char absolute[PATH_MAX];
    if (!::realpath(path.c_str(), absolute)) {
        Close();
        return kSccVwErrCannotOpen;
    }
    if (::symlink(absolute, source.c_str()) != 0) {
        Close();
        return kSccVwErrGeneric;
    }
    // A profile of its own: no clash with a running office, nothing written
    // to the user's.
    const std::vector<std::string> convert = {
        "--headless", "--norestore", "--nologo", "--nolockcheck", "-env:UserInstallation=" + FileUrl(folder + "/profile"),
        "--convert-to", "pdf", "--outdir", folder, source};
    if (long err = Run(office, convert, "", kConvertSeconds)) {
        Close();
        return err;
    }
    pdf = folder + "/slides.pdf";
    const std::string infoFile = folder + "/info.txt";
    if (::access(pdf.c_str(), R_OK) != 0 || Run(info, {pdf}, infoFile, kToolSeconds) != 0) {
        Close();
        return kSccVwErrCannotOpen;
    }
    SSlideInfo slides;
    if (long err = ReadSlideInfo(ReadText(infoFile), slides)) {
        Close();
        return err;
    }
    pages = slides.pages;
    pageWidth = slides.pageWidth > 0 ? slides.pageWidth : 4;
    pageHeight = slides.pageHeight > 0 ? slides.pageHeight : 3;
    return 0;
}

long CSlideRenderer::Render(long page, long width, long height, std::vector<uint32_t>& pixels, long& w, long& h)
{
    pixels.clear();
    w = h = 0;
    if (!IsOpen())
        return kSccVwErrNoFile;
    if (page < 0 || page >= pages)
        return kSccVwErrNoSuchPage;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
        return kSccVwErrRender;
    const std::string tool = FindProgram("pdftoppm");
    if (tool.empty())
        return kSccVwErrGeneric;
    // The page fitted whole: the side that binds is scaled, the other kept
    // in proportion (-1).
    const bool wide = pageWidth * static_cast<double>(height) >= pageHeight * static_cast<double>(width);
    const std::string number = std::to_string(page + 1);
    const std::string root = folder + "/page";
    const std::vector<std::string> arguments = {"-f", number, "-l", number, "-singlefile",
                                                "-scale-to-x", wide ? std::to_string(width) : "-1",
                                                "-scale-to-y", wide ? "-1" : std::to_string(height), pdf, root};
    const std::string ppm = root + ".ppm";
    ::unlink(ppm.c_str());
    if (Run(tool, arguments, "", kToolSeconds) != 0)
        return kSccVwErrRender;
    const std::string bytes = ReadText(ppm);
    ::unlink(ppm.c_str());
    return ReadSlidePage(bytes, width, height, pixels, w, h);
}

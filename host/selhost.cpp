// selhost: a small host for the selection editor library.
//
//   selhost [--lib PATH] [--params FILE|-]
//       loads the library (by default zaDuruvadev.so beside selhost, or in the
//       library folder of the installation selhost belongs to), passes the
//       parameter text to showform and writes the result text to standard output.
//       Exit 0 for "ModalResult=True", 1 otherwise, 2 for a missing library or an
//       unreadable parameter file.
//   selhost result --selection FILE [--name NAME] [--params FILE|-]
//       writes what pressing OK on that stored selection would return, without a window.
//   selhost check --selection FILE [--params FILE|-]
//       checks every stored selection against the database of the parameters: one
//       line per problem, exit 0 when all are healthy, 1 otherwise, 2 on errors.
//   selhost parse --sql TEXT [--selection FILE] [--params FILE|-]
//       reads an SQL condition into a tree with the field list of the selection file
//       (or of the parameters' Selektion): lines depth|label|value, then SQLWhere=;
//       exit 0, or the message on standard error and exit 2.

#include "host/BatchCommand.h"
#include "host/WindowSystem.h"
#include "host/zaDuruvadev.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kExitConfirmed = 0;
constexpr int kExitNotConfirmed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kLibraryName = "zaDuruvadev.so";

void usage()
{
    std::cerr << "usage: selhost [--lib PATH] [--params FILE|-]\n"
                 "       selhost result --selection FILE [--name NAME] [--params FILE|-]\n"
                 "       selhost check --selection FILE [--params FILE|-]\n"
                 "       selhost parse --sql TEXT [--selection FILE] [--params FILE|-]\n";
}

// Reads a whole file as bytes; "-" is standard input.
std::optional<std::string> readBytes(const std::string& path)
{
    if (path == "-")
        return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// The library beside selhost (the build tree), else where an installation puts it
// relative to selhost's own folder, so that an installed tree can be moved as a whole.
std::string defaultLibraryPath(const char* argv0)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error)
        self = fs::absolute(argv0, error);
    const fs::path dir = self.parent_path();
    const fs::path beside = dir / kLibraryName;
    if (fs::exists(beside, error))
        return beside.string();
    return (dir / ZADU_LIBDIR_FROM_BINDIR / kLibraryName).lexically_normal().string();
}

struct Options {
    std::string lib;
    std::optional<std::string> paramsFile;
    std::optional<std::string> selection;
    std::optional<std::string> name;
    std::optional<std::string> sql;
    bool batch = false;
    bool check = false;
    bool parse = false;
};

std::optional<Options> parse(int argc, char** argv)
{
    Options o;
    int i = 1;
    if (i < argc && std::strcmp(argv[i], "result") == 0) {
        o.batch = true;
        ++i;
    } else if (i < argc && std::strcmp(argv[i], "check") == 0) {
        o.batch = o.check = true;
        ++i;
    } else if (i < argc && std::strcmp(argv[i], "parse") == 0) {
        o.batch = o.parse = true;
        ++i;
    }
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string> value;
        if (arg == "--lib" && !o.batch && (value = next()))
            o.lib = *value;
        else if (arg == "--params" && (value = next()))
            o.paramsFile = *value;
        else if (arg == "--selection" && o.batch && (value = next()))
            o.selection = *value;
        else if (arg == "--name" && o.batch && !o.check && !o.parse && (value = next()))
            o.name = *value;
        else if (arg == "--sql" && o.parse && (value = next()))
            o.sql = *value;
        else
            return std::nullopt;
    }
    if (o.parse ? !o.sql : (o.batch && !o.selection))
        return std::nullopt;
    return o;
}

int runBatch(const Options& o, const std::string& params)
{
    std::string result;
    std::string error;
    if (!RunBatchResult(*o.selection, o.name, params, result, error)) {
        std::cerr << "selhost: " << error << '\n';
        return kExitUsage;
    }
    std::fwrite(result.data(), 1, result.size(), stdout);
    return kExitConfirmed;
}

int runCheck(const Options& o, const std::string& params)
{
    std::string lines;
    std::string error;
    const int exitCode = RunBatchCheck(*o.selection, params, lines, error);
    if (exitCode == kExitUsage) {
        std::cerr << "selhost: " << error << '\n';
        return kExitUsage;
    }
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    return exitCode;
}

int runParse(const Options& o, const std::string& params)
{
    std::string lines;
    std::string error;
    if (RunBatchParse(*o.sql, o.selection.value_or(std::string()), params, lines, error) != 0) {
        std::cerr << "selhost: " << error << '\n';
        return kExitUsage;
    }
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    return kExitConfirmed;
}

int runDialog(const Options& o, const std::string& params, const char* argv0)
{
    const std::string lib = o.lib.empty() ? defaultLibraryPath(argv0) : o.lib;
    void* handle = ::dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::cerr << "selhost: cannot load the library " << lib << ": " << ::dlerror() << '\n';
        return kExitUsage;
    }
    auto entry = reinterpret_cast<showform_fn>(::dlsym(handle, "showform"));
    if (!entry) {
        std::cerr << "selhost: " << lib << " has no showform\n";
        ::dlclose(handle);
        return kExitUsage;
    }
    const std::string result = entry(0, params.c_str());
    std::fwrite(result.data(), 1, result.size(), stdout);
    std::fflush(stdout);
    QString why;
    if (result == "False" && !WindowSystemReachable(&why))
        std::cerr << "\nselhost: no window can open: " << why.toStdString() << '\n';
    ::dlclose(handle);
    return result.rfind("ModalResult=True", 0) == 0 ? kExitConfirmed : kExitNotConfirmed;
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        usage();
        return kExitUsage;
    }
    std::string params;
    if (options->paramsFile) {
        const std::optional<std::string> bytes = readBytes(*options->paramsFile);
        if (!bytes) {
            std::cerr << "selhost: cannot read the parameter file " << *options->paramsFile << '\n';
            return kExitUsage;
        }
        params = *bytes;
    }
    if (options->check)
        return runCheck(*options, params);
    if (options->parse)
        return runParse(*options, params);
    return options->batch ? runBatch(*options, params) : runDialog(*options, params, argv[0]);
}

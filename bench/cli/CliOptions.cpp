#include "cli/CliOptions.h"

#include <charconv>
#include <functional>
#include <map>
#include <sstream>

namespace loadprobe::cli {

const char* const kUsage =
    "Usage:\n"
    "  loadprobe-cli [--device N] [--rate HZ] [--buffers N] [--time SECONDS]\n"
    "                [--modes LIST] [--batch] [--external-wave] [--verbose]\n"
    "  loadprobe-cli --list-devices [--verbose]\n"
    "  loadprobe-cli --report FILE [--device N] [--verbose]\n"
    "  loadprobe-cli --help | --version\n"
    "\n"
    "Measures the processor load of playing N looping sound sources, first idle, then in each\n"
    "selected mode, and writes VL3D_<date>_<time>.xml and Vestrel3dSoundBench.log in the\n"
    "current directory. Standard output carries only results: the device list, or a header\n"
    "line, one tab-separated line per measured set and \"Saved <file>\". Progress and messages\n"
    "go to standard error.\n"
    "\n"
    "  --device N        device index from --list-devices (default 0)\n"
    "  --rate HZ         sample rate (default 44100)\n"
    "  --buffers N       sources per mode (default 16)\n"
    "  --time SECONDS    measurement time per mode (default 120)\n"
    "  --modes LIST      comma list of 2d, 3dsw, 3dhw, eax (default: every mode the device\n"
    "                    serves)\n"
    "  --batch           passes with 8, 16, 24, 32 and the device's maximum of sources\n"
    "  --external-wave   play vestreltestfile.wav instead of the internal pattern\n"
    "  --list-devices    list the output devices: index, name, buffers, 3D buffers, EAX 1-4\n"
    "  --report FILE     write the device report of the device to FILE\n"
    "  --verbose         let the sound libraries (OpenAL Soft, ALSA) print their own\n"
    "                    messages on standard error; ALSOFT_LOGLEVEL, when set, also stands\n";

namespace {

// A whole number from 0 to 2147483647, nothing else.
bool parseCount(const std::string& text, int32_t& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return !text.empty() && ec == std::errc() && ptr == end && value >= 0 && text[0] != '-' &&
           text[0] != '+';
}

bool parseModes(const std::string& list, engine::BenchSettings& s, std::string& error) {
    s.test2D = s.test3DSoftware = s.test3DHardware = s.test3DEax = 0;
    const std::map<std::string, int32_t engine::BenchSettings::*> names = {
        {"2d", &engine::BenchSettings::test2D},
        {"3dsw", &engine::BenchSettings::test3DSoftware},
        {"3dhw", &engine::BenchSettings::test3DHardware},
        {"eax", &engine::BenchSettings::test3DEax}};
    std::stringstream in(list);
    std::string name;
    bool any = false;
    while (std::getline(in, name, ',')) {
        const auto found = names.find(name);
        if (found == names.end()) {
            error = "unknown mode '" + name + "' in --modes (use 2d, 3dsw, 3dhw, eax)";
            return false;
        }
        s.*(found->second) = 1;
        any = true;
    }
    if (!any) error = "--modes needs at least one of 2d, 3dsw, 3dhw, eax";
    return any;
}

}  // namespace

ParseResult parseArguments(const std::vector<std::string>& args) {
    CliOptions o;
    bool listDevices = false, report = false, help = false, version = false, runOption = false;
    std::string error;
    using Setter = std::function<bool(const std::string&)>;
    auto count = [&](int32_t& field, const char* option) -> Setter {
        return [&field, option, &error](const std::string& v) {
            if (parseCount(v, field)) return true;
            error =
                std::string(option) + " needs a whole number from 0 to 2147483647, not '" + v + "'";
            return false;
        };
    };
    const std::map<std::string, Setter> valued = {
        {"--device", count(o.settings.device, "--device")},
        {"--rate", count(o.settings.sampleRate, "--rate")},
        {"--buffers", count(o.settings.bufferCount, "--buffers")},
        {"--time", count(o.settings.durationSeconds, "--time")},
        {"--modes",
         [&](const std::string& v) { return o.modesGiven = parseModes(v, o.settings, error); }},
        {"--report", [&](const std::string& v) { return report = !(o.reportFile = v).empty(); }},
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (const auto found = valued.find(arg); found != valued.end()) {
            if (i + 1 >= args.size()) return {std::nullopt, arg + " needs a value"};
            if (!found->second(args[++i]))
                return {std::nullopt, error.empty() ? arg + " needs a value" : error};
            runOption |= arg != "--device" && arg != "--report";
        } else if (arg == "--batch") {
            o.batch = runOption = true;
        } else if (arg == "--external-wave") {
            o.useExternalWave = runOption = true;
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--list-devices") {
            listDevices = true;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else {
            return {std::nullopt, "unknown argument '" + arg + "' (see --help)"};
        }
    }
    if (help)
        o.command = Command::Help;
    else if (version)
        o.command = Command::Version;
    else if (listDevices + report > 1 || ((listDevices || report) && runOption))
        return {std::nullopt, "--list-devices and --report take no benchmark options"};
    else if (listDevices)
        o.command = Command::ListDevices;
    else if (report)
        o.command = Command::Report;
    return {o, {}};
}

}  // namespace loadprobe::cli

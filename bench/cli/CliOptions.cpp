/*
 * Turns loadprobe-cli's argument list into a CliOptions value, or into a one-line error with no
 * options, and holds the usage text. parseArguments walks the arguments once. Options that take a
 * value go through a table of setter lambdas; these write straight into the CliOptions under
 * construction and leave a message in one shared error string when they refuse. Flags set their
 * fields directly. Options that shape a run also set runOption, and the checks after the loop use
 * it to refuse them beside --list-devices or --report. --help wins over --version, and both skip
 * those checks, though repeated, unknown or missing-value arguments fail inside the loop first.
 */
#include "cli/CliOptions.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "platform/Format.h"

namespace loadprobe::cli {

// Of the rules this text states, the parser below enforces the option ones: digits-only --device
// as an index, --buffers at least 1, --time up to kMaxSeconds, a refused repeat of an option,
// nothing after --, and no --record with --batch.
const char* const kUsage =
    "Usage:\n"
    "  loadprobe-cli [--device N|NAME] [--rate HZ] [--buffers N] [--time SECONDS]\n"
    "                [--modes LIST] [--batch] [--external-wave] [--record FILE.wav]\n"
    "                [--allow-clockless] [--verbose]\n"
    "  loadprobe-cli --list-devices [--verbose]\n"
    "  loadprobe-cli --report FILE [--device N|NAME] [--verbose]\n"
    "  loadprobe-cli --help | --version\n"
    "\n"
    "Measures the processor load of playing N looping sound sources, first idle, then in each\n"
    "selected mode, and writes VL3D_<date>_<time>.xml and Vestrel3dSoundBench.log in the\n"
    "current directory. Standard output carries only results: the device list, or a header\n"
    "line, one tab-separated line per measured set, \"Saved <file>\" and with --record\n"
    "\"Recorded <file>\". A batch ends with a blank line, a title and the table of its mean\n"
    "loads in percent, one row per mode and one column per saved pass's number of sources\n"
    "(outliers rejected as the analyzer rejects them: loadscope-cli --compare finds the same\n"
    "figures in the files), then the loadscope-cli command that plots them. Progress and\n"
    "messages go to standard error. Texts that do not come from the program (device names,\n"
    "file names) are printed on both with tab, line feed, carriage return and backslash as\n"
    "\\t, \\n, \\r and \\\\, and the other control characters as \\xHH for each of their bytes.\n"
    "\n"
    "A set's line: mode, sources, sample rate, samples, mean load in percent, then the shares\n"
    "of the processors in percent that this program (less its idle counter threads) and the\n"
    "sound server's processes used from the set's first sample to its last. The server is the\n"
    "process at the PulseAudio socket (the unix: paths of PULSE_SERVER, else\n"
    "$XDG_RUNTIME_DIR/pulse/native), with the user's pipewire and wireplumber behind PipeWire's\n"
    "front, or else the user's jackd or jackdbus. \"-\": not measured (the software renderer\n"
    "has no server; --verbose says why otherwise).\n"
    "\n"
    "An interrupt (SIGINT), SIGTERM or SIGHUP stops a run at its next sample without saving\n"
    "it (files of finished batch passes stay, and a stopped batch prints no table) and exits\n"
    "with 128 plus the signal's number; a second one ends the program at once.\n"
    "\n"
    "  --device N|NAME   device index from --list-devices (default 0), or the device's name\n"
    "                    there, with or without its backend suffix, or the beginning of\n"
    "                    it that no other device shares (digits alone are an index). A\n"
    "                    name that matches no device or several is refused, the\n"
    "                    candidates listed; a named device is played, or the run fails,\n"
    "                    never another one. Where no sound server answers, device 0 is\n"
    "                    the software renderer, and standard error says so\n"
    "  --rate HZ         sample rate, within the device's range (default 44100)\n"
    "  --buffers N       sources per mode, at least 1; more than the device plays means its\n"
    "                    maximum (default 16)\n"
    "  --time SECONDS    measurement time per mode, 0 to 86400 (default 120)\n"
    "  --modes LIST      comma list of 2d, 3dsw, 3dhw, eax (default: every mode the device\n"
    "                    serves)\n"
    "  --batch           passes with 8, 16, 24, 32 and the device's maximum of sources\n"
    "                    (none more than the device plays), saved as\n"
    "                    Batch_VL3D_<date>_<time>.xml, then their scaling table; a batch\n"
    "                    does not measure 3dsw\n"
    "  --external-wave   play vestreltestfile.wav instead of the internal pattern\n"
    "  --allow-clockless measure on an output that mixes faster than real time (an ALSA\n"
    "                    null or file device), which is otherwise refused: its figures say\n"
    "                    how fast the mixer can go, not what playing sound costs; the run\n"
    "                    log says it was allowed\n"
    "  --record FILE.wav with the software renderer only: keep what it mixes during the run\n"
    "                    (every mode, one after another) as a 16-bit stereo WAV file at its\n"
    "                    mixing rate, saved with the results; each mode rings out (a\n"
    "                    reverb's tail) after its sources stop. Not with --batch. If\n"
    "                    writing it fails, the run goes on without it. Refused before the\n"
    "                    run: the run log, a results file, the file standard output or\n"
    "                    error goes to, and a name that cannot be created (a missing\n"
    "                    folder, a name too long)\n"
    "  --list-devices    list the output devices: index, name, buffers, 3D buffers, EAX 1-4;\n"
    "                    each name ends in what plays it: (pipewire), (pulse), (jack),\n"
    "                    (alsa) or (renderer). Each device is opened once to list it\n"
    "  --report FILE     write the device report of the device to FILE; not the run log or a\n"
    "                    results file. Naming standard output (/dev/stdout, or the file it\n"
    "                    is redirected to) prints the report there\n"
    "  --verbose         let the sound libraries (OpenAL Soft, JACK, ALSA) print their own\n"
    "                    messages on standard error (a level set in ALSOFT_LOGLEVEL is kept)\n"
    "                    and say there, after a run, where the idle counters ran, how the\n"
    "                    load was measured and which processes the server's share came\n"
    "                    from (or why it did not)\n"
    "  --                ends the options; as the program takes no file, any argument after\n"
    "                    it (--help and --version too) is a usage error\n"
    "\n"
    "Only one program at a time uses a folder: a run is refused while another run or a\n"
    "loadprobe window has it open, and the message names that program's process.\n"
    "\n"
    "Exit status: 0 when the command did its work, 1 when a run failed, its results, its\n"
    "recording or the report could not be saved or standard output could not be written (a\n"
    "folder where no file can be created, or a --record name that cannot be, is said before\n"
    "the run measures), 2 for a usage error, a refused device, mode or rate, a --record or\n"
    "--report name refused above, or a folder another program is using; 128 plus the\n"
    "signal's number when a stop signal ended the program.\n";

namespace {

// The largest int32_t, the default top of a count. std::from_chars already fails on anything
// larger, so this bound mainly supplies the figure in the error message.
constexpr int32_t kMaxCount = 2147483647;
// Its %s takes the first argument after "--".
constexpr const char* kNoOperands =
    "unexpected argument '%s' after -- (loadprobe-cli takes no files)";

// A whole number from least to most, digits only.
bool parseCount(const std::string& text, int32_t least, int32_t most, int32_t& value) {
    // On failure value is left untouched. ptr != end refuses trailing text such as "12s", and ec
    // refuses "99999999999" as out of range. The '-' test refuses "-0", which from_chars would
    // read as 0 and let pass a least of 0. Leading zeros pass: "007" gives 7.
    const char* end = text.data() + text.size();
    int32_t parsed = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), end, parsed);
    if (text.empty() || ec != std::errc() || ptr != end || text[0] == '-' || text[0] == '+' ||
        parsed < least || parsed > most) {
        return false;
    }
    value = parsed;
    return true;
}

// Digits only: --device takes such a value as an index, anything else as a name.
bool isWholeNumber(const std::string& text) {
    // "-1", "+3" and "1a" are therefore names. A very long run of digits still counts as an index
    // and then fails the range check in parseCount.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// All four mode fields are cleared first, so the list replaces the default modes rather than
// adding to them. Returns false with error set on an unknown name or an empty list.
bool parseModes(const std::string& list, engine::BenchSettings& s, std::string& error) {
    s.test2D = s.test3DSoftware = s.test3DHardware = s.test3DEax = 0;
    // Pointers to members let one lookup set whichever int32_t field a name stands for. The names
    // are case-sensitive, so "2D" is unknown.
    const std::map<std::string, int32_t engine::BenchSettings::*> names = {
        {"2d", &engine::BenchSettings::test2D},
        {"3dsw", &engine::BenchSettings::test3DSoftware},
        {"3dhw", &engine::BenchSettings::test3DHardware},
        {"eax", &engine::BenchSettings::test3DEax}};
    std::stringstream in(list);
    std::string name;
    bool any = false;
    // getline yields an empty name for ",2d" or "2d,,eax", which is refused as unknown mode ''. A
    // single trailing comma ("2d,") yields no last token and passes. Repeats such as "2d,2d" just
    // set the same field again. An empty list yields no token, so any stays false.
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

// Help and Version are chosen over every conflict check after the loop. When no command flag is
// given, the command stays Run.
ParseResult parseArguments(const std::vector<std::string>& args) {
    CliOptions o;
    bool listDevices = false, report = false, help = false, version = false, runOption = false;
    std::string error;
    using Setter = std::function<bool(const std::string&)>;
    // Builds a setter for one int32_t field with its own range. The lambda holds references to the
    // field and to error, which live as long as this call, and so does the table that stores it.
    auto count = [&](int32_t& field, const char* option, int32_t least,
                     int32_t most = kMaxCount) -> Setter {
        return [&field, option, least, most, &error](const std::string& v) {
            if (parseCount(v, least, most, field)) return true;
            error = std::string(option) + " needs a whole number from " + std::to_string(least) +
                    " to " + std::to_string(most) + ", not '" + v + "'";
            return false;
        };
    };
    // The device's own limits on the rate and the sources are checked once it is known.
    const std::map<std::string, Setter> valued = {
        {"--device",
         [&, index = count(o.settings.device, "--device", 0)](const std::string& v) {
             // The index setter was built by count for o.settings.device, so it writes there and
             // checks a least of 0.
             if (isWholeNumber(v)) return index(v);
             // Any other text is a name. An empty value ("--device ''") returns false without an
             // error and becomes "--device needs a value".
             return !(o.deviceName = v).empty();
         }},
        {"--rate", count(o.settings.sampleRate, "--rate", 0)},
        {"--buffers", count(o.settings.bufferCount, "--buffers", 1)},
        {"--time", count(o.settings.durationSeconds, "--time", 0, kMaxSeconds)},
        {"--modes",
         [&](const std::string& v) { return o.modesGiven = parseModes(v, o.settings, error); }},
        {"--report", [&](const std::string& v) { return report = !(o.reportFile = v).empty(); }},
        {"--record", [&](const std::string& v) { return !(o.recordFile = v).empty(); }},
    };
    // Names of the "--" arguments seen so far. Values are consumed before they could be checked
    // here, so "--device --rate" takes "--rate" as a device name.
    std::set<std::string> given;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The program takes no FILE: after "--" any argument, an option's name too, is one.
        if (arg == "--") {
            // "--" as the last argument simply ends the loop. Anything after it is refused, naming
            // only the first such argument.
            if (i + 1 < args.size()) {
                return {std::nullopt, format(kNoOperands, args[i + 1].c_str())};
            }
            break;
        }
        // A second value would silently override the first: better to ask which one was meant.
        if (arg.rfind("--", 0) == 0 && !given.insert(arg).second) {
            return {std::nullopt, arg + " is given more than once"};
        }
        if (const auto found = valued.find(arg); found != valued.end()) {
            // A value option at the very end has nothing to consume.
            if (i + 1 >= args.size()) return {std::nullopt, arg + " needs a value"};
            if (!found->second(args[++i])) {
                // error can only have been set by this setter, as any earlier refusal returned at
                // once.
                return {std::nullopt, error.empty() ? arg + " needs a value" : error};
            }
            // --rate, --buffers, --time, --modes and --record count as run options; --device and
            // --report do not, and neither does --verbose further down.
            runOption |= arg != "--device" && arg != "--report";
        } else if (arg == "--batch") {
            o.batch = runOption = true;
        } else if (arg == "--allow-clockless") {
            o.allowClockless = runOption = true;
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
    if (help) {
        o.command = Command::Help;
    } else if (version) {
        o.command = Command::Version;
    } else if (listDevices + report > 1 || ((listDevices || report) && runOption)) {
        return {std::nullopt, "--list-devices and --report take no benchmark options"};
    } else if (o.batch && !o.recordFile.empty()) {
        return {std::nullopt, "--record records one run; it cannot be used with --batch"};
    } else if (listDevices) {
        o.command = Command::ListDevices;
    } else if (report) {
        o.command = Command::Report;
    }
    return {o, {}};
}

}  // namespace loadprobe::cli

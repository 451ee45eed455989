#include "ToolCommandLine.h"

#include <iostream>
#include <string>

#include "kernel/BuildVersion.h"

namespace {

// CLI11 words a word that is no subcommand as a missing one; say which word it was.
std::string unknownSubcommand(CLI::App& app, int argc, char** argv) {
    auto commands = app.get_subcommands([](const CLI::App*) { return true; });
    if (commands.empty() || argc < 2 || argv[1][0] == '-')
        return {};
    const std::string word = argv[1];
    std::string valid;
    for (const CLI::App* command : commands) {
        if (command->get_name() == word)
            return {};
        valid += (valid.empty() ? "" : ", ") + command->get_name();
    }
    return "unknown command \"" + word + "\"; the commands are " + valid;
}

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

void ToolCommandLine::addVersion(CLI::App& app, const char* buildDate, const char* buildTime) {
    app.set_version_flag("--version", versionText(app.get_name(), buildDate, buildTime),
                         "print the version and build time, then exit");
}

int ToolCommandLine::parse(CLI::App& app, int argc, char** argv) {
    try {
        app.parse(argc, argv);
        return kGoOn;
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::string reason = unknownSubcommand(app, argc, argv);
        // CLI11 checks required options before unknown ones; a mistyped option is the
        // likelier cause of both, so it is the one named.
        if (reason.empty() && dynamic_cast<const CLI::RequiredError*>(&e) &&
            !app.get_allow_extras() && !app.remaining(true).empty())
            reason = oneLine(CLI::ExtrasError(app.remaining(true)).what());
        if (reason.empty())
            reason = oneLine(e.what());
        std::cerr << app.get_name() << ": " << reason << " (see " << app.get_name() << " --help)"
                  << std::endl;
        return kUsage;
    }
}

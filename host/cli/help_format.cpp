/*
 * Shapes the help text on top of CLI11's formatter and builds the usage lines that follow a
 * command line error. CLI11 calls the make_ functions while it puts a help text together. The
 * `manual` flag switches the headings and the subcommand sections to the form help2man reads. The
 * exit status table comes from exit_status.h, so the help repeats the same text as that header.
 */
#include "host/cli/help_format.h"

#include <sstream>
#include <vector>

#include "host/cli/exit_status.h"

namespace {

struct Example {
    const char* what;
    const char* command;
};

constexpr Example kExamples[] = {
    {"The built-in example, its tables only:", "quenbar-host demo --no-picture"},
    {"Cancel the echo of far.wav in mic.wav:",
     "quenbar-host cancel --source far.wav --target mic.wav --error clean.wav"},
    {"The same with the taps and the report as JSON:",
     "quenbar-host cancel --source far.wav --target mic.wav --error clean.wav --taps taps.csv "
     "--json"},
    {"The same recordings through the effect module, as a host drives it:",
     "quenbar-host run --source far.wav --target mic.wav --error clean.wav"},
    {"The microphone from another program, the error on to SoX (as AU, through the pipe):",
     "arecord -f S16_LE -r 16000 -d 10 -t wav | quenbar-host cancel --source far.wav --target - "
     "--error - | sox -t au - clean.flac"},
    {"Check the module as a strict host would, repeatably:", "quenbar-host validate --seed 1"},
};

// CLI11 keeps option groups as subcommands without a name, so the filter leaves them out of the
// lists shown to the user.
std::vector<const CLI::App*> namedSubcommands(const CLI::App& app) {
    return app.get_subcommands([](const CLI::App* sub) { return !sub->get_name().empty(); });
}

}  // namespace

std::string HelpFormatter::heading(const std::string& title) const {
    // help2man starts a section of its own at a line "*Title*".
    return manual ? "*" + title + "*\n" : title + ":\n";
}

std::string HelpFormatter::make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const {
    // Only the program's own help with all subcommands expanded is laid out here; plain help, and
    // the help of a subcommand, stay as CLI11 makes them.
    if (mode != CLI::AppFormatMode::All || app->get_parent() != nullptr) {
        return CLI::Formatter::make_subcommands(app, mode);
    }
    std::string out = "\n" + heading("Subcommands");
    for (const CLI::App* sub : namedSubcommands(*app)) out += make_expanded(sub) + "\n";
    return out;
}

std::string HelpFormatter::make_expanded(const CLI::App* sub) const {
    if (!manual) return CLI::Formatter::make_expanded(sub);
    // "name:" above an indented line is a sub-section for help2man; the options follow as its
    // tagged paragraphs.
    std::string out = sub->get_name() + ":\n  " + sub->get_description() + "\n\n";
    // The help flags are left out, as they would be repeated under each subcommand. Positional
    // arguments are not listed.
    for (const CLI::Option* option : sub->get_options([sub](const CLI::Option* o) {
             return o->nonpositional() && o != sub->get_help_ptr() && o != sub->get_help_all_ptr();
         })) {
        out += make_option(option, false);
    }
    return out;
}

std::string HelpFormatter::make_footer(const CLI::App* app) const {
    // The exit status and examples belong to the whole program, so a subcommand's help ends
    // without them.
    if (app->get_parent() != nullptr) return CLI::Formatter::make_footer(app);
    std::ostringstream out;
    out << heading("Exit status");
    for (const ExitStatusLine& line : kExitStatusLines) {
        // Pads the status to a column of 8: "0" gets seven spaces and "128+n" three. A status must
        // not be longer than 8 characters, because the subtraction is unsigned.
        out << "  " << line.status << std::string(8 - std::string(line.status).size(), ' ')
            << line.meaning << "\n";
    }
    out << "\nExamples:\n";
    for (const Example& example : kExamples) {
        out << "  " << example.what << "\n    $ " << example.command << "\n";
    }
    return out.str();
}

std::string subcommandList(const CLI::App& program) {
    const std::vector<const CLI::App*> subs = namedSubcommands(program);
    std::string list;
    for (size_t i = 0; i < subs.size(); ++i) {
        // The last name is joined with "and", the ones between with commas; a single name gets no
        // separator.
        if (i > 0) list += i + 1 == subs.size() ? " and " : ", ";
        list += subs[i]->get_name();
    }
    return list;
}

std::string usageText(const CLI::App& program, const CLI::App* command) {
    const std::string name = program.get_name();
    if (command == nullptr) {
        return "Usage: " + name + " [--module FILE] SUBCOMMAND [OPTIONS]\nThe subcommands are " +
               subcommandList(program) + "; '" + name + " --help' says what each does.\n";
    }
    std::string usage = "Usage: " + name + " " + command->get_name();
    // Only the required options are spelled out, each with all its names and its type; the rest is
    // covered by [OPTIONS].
    for (const CLI::Option* option :
         command->get_options([](const CLI::Option* o) { return o->get_required(); })) {
        usage += " " + option->get_name(false, true) + " " + option->get_type_name();
    }
    return usage + " [OPTIONS]\n'" + name + " " + command->get_name() +
           " --help' lists its options.\n";
}

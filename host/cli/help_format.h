#pragma once

#include <CLI/CLI.hpp>
#include <string>

// The program's help as CLI11 lays it out, closed by the exit status rule and examples. In the
// manual dialect (--help-all for the man page) every heading is one help2man turns into a
// section: SUBCOMMANDS with a sub-section per subcommand, EXIT STATUS and EXAMPLES.
class HelpFormatter : public CLI::Formatter {
  public:
    bool manual = false;

    std::string make_subcommands(const CLI::App* app, CLI::AppFormatMode mode) const override;
    std::string make_expanded(const CLI::App* sub) const override;
    std::string make_footer(const CLI::App* app) const override;

  private:
    std::string heading(const std::string& title) const;
};

// What a bad command line is followed by on standard error: the usage line of the subcommand
// (null: of the program), and where the rest is told.
std::string usageText(const CLI::App& program, const CLI::App* command);

// The subcommands' names, in order: "info, demo, run and validate".
std::string subcommandList(const CLI::App& program);

/*
 * Turns the words of a command line into one call of a command handler and an exit status. run_cli
 * answers help requests first, then finds the table entry, sorts the remaining words into flags
 * and arguments, and checks both against that entry before anything runs. Handlers report failure
 * by throwing, and run_command turns the exceptions it knows into a message on the error stream
 * and a status.
 */
#include "cli.h"

#include <filesystem>
#include <system_error>

#include "base/utf8_path.h"
#include "commands.h"
#include "files.h"
#include "quoting.h"

namespace corvel {
namespace {

using Handler = int (*)(const Invocation&);

// The limits count plain arguments only; flags are checked against their own list.
struct CommandEntry {
  std::string_view name;
  std::size_t min_args;
  std::size_t max_args;
  std::vector<std::string_view> flags;
  std::string_view usage;
  Handler handler;
};

// Built on the first call and kept until the program ends, so the pointers find_command gives out
// stay valid. Two-word commands are stored with one space, just as run_cli joins them.
const std::vector<CommandEntry>& command_table() {
  static const std::vector<CommandEntry> table = {
      {"setup", 1, 1, {"--worker"}, "setup ID [--worker]", cmd_setup},
      {"list", 0, 0, {}, "list", cmd_list},
      {"stop", 0, 1, {"--all"}, "stop ID | stop --all", cmd_stop},
      {"deliver", 1, 2, {}, "deliver TARGET [FROM]", cmd_deliver},
      {"send", 1, 2, {"--deferred"}, "send TARGET [FROM] [--deferred]", cmd_send},
      {"reply", 1, 2, {}, "reply TARGET [MY_ID]", cmd_reply},
      {"poll", 1, 1, {"--setup", "--once"}, "poll ID [--setup] [--once]", cmd_poll},
      {"session-resume", 0, 0, {}, "session-resume", cmd_session_resume},
      {"cleanup-session", 0, 0, {}, "cleanup-session", cmd_cleanup_session},
      {"reboot", 0, 1, {}, "reboot [ID]", cmd_reboot},
      {"live commune", 0, 1, {}, "live commune [ID]", cmd_live_commune},
      {"live psyche-download", 0, 1, {}, "live psyche-download [ID]", cmd_live_psyche_download},
      {"live signoff", 0, 2, {}, "live signoff [true|false] [ID]", cmd_live_signoff},
  };
  return table;
}

const CommandEntry* find_command(std::string_view name) {
  for (const auto& entry : command_table()) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// A null entry means that no command is known yet, so the general usage line is shown.
int usage_error(Context& ctx, std::string_view problem, const CommandEntry* entry) {
  ctx.err << "corvel: " << problem << "\n";
  if (entry != nullptr) {
    ctx.err << "Usage: corvel " << entry->usage << "\n";
  } else {
    ctx.err << "Usage: corvel COMMAND [ARGUMENTS]\n";
  }
  ctx.err << "Run 'corvel --help' for the list of commands.\n";
  return EXIT_BAD_INPUT;
}

// "--help" or "-h" counts at any position, but "help" only as the first word: "send help"
// addresses a target named help.
bool wants_help(const std::vector<std::string>& args) {
  for (const auto& arg : args) {
    if (arg == "--help" || arg == "-h") return true;
  }
  return !args.empty() && args.front() == "help";
}

// what() shows the paths in the narrow encoding, which on Windows is not UTF-8.
std::string describe(const std::filesystem::filesystem_error& error) {
  std::string text = "file system error: " + error.code().message();
  // An error that concerns one path leaves path2 empty, and empty paths are not shown.
  for (const auto* path : {&error.path1(), &error.path2()}) {
    if (!path->empty()) text += " [" + base::utf8_from_path(*path) + "]";
  }
  return text;
}

// filesystem_error derives from system_error, so its handler must stand first; otherwise describe
// would not be reached. Exceptions of types not listed here pass on to the caller of run_cli.
int run_command(const CommandEntry& entry, Invocation& call) {
  try {
    return entry.handler(call);
  } catch (const UsageError& error) {
    return usage_error(call.ctx, error.what(), &entry);
  } catch (const CommandError& error) {
    call.ctx.err << "corvel: " << error.what() << "\n";
    return error.status();
  } catch (const StoreError& error) {
    call.ctx.err << "corvel: " << error.what() << "\n";
    return EXIT_NOT_DONE;
  } catch (const std::filesystem::filesystem_error& error) {
    call.ctx.err << "corvel: " << describe(error) << "\n";
    return EXIT_NOT_DONE;
  } catch (const std::system_error& error) {
    call.ctx.err << "corvel: " << error.what() << "\n";
    return EXIT_NOT_DONE;
  } catch (const std::bad_alloc&) {
    call.ctx.err << "corvel: out of memory\n";
    return EXIT_NOT_DONE;
  }
}

}  // namespace

int run_cli(const std::vector<std::string>& args, Context& ctx) {
  if (wants_help(args)) {
    if (!ctx.out.write(help_text())) return EXIT_NOT_DONE;
    return EXIT_OK;
  }
  if (args.empty()) return usage_error(ctx, "no command given", nullptr);
  // Index of the first word after the command's name. For "live signoff true abc" the name becomes
  // "live signoff", first becomes 2, and the handler gets "true" and "abc".
  std::size_t first = 1;
  std::string name = args[0];
  if (name == "live") {
    if (args.size() < 2) return usage_error(ctx, "live needs a subcommand", nullptr);
    name += " " + args[1];
    first = 2;
  }
  const CommandEntry* entry = find_command(name);
  if (entry == nullptr) return usage_error(ctx, "unknown command " + display_quoted(name), nullptr);
  Invocation call{ctx, {}, {}};
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Flags may stand before, between or after the arguments. A lone "-" also counts as an option
    // and is refused as unknown.
    if (!arg.starts_with("-")) {
      call.args.push_back(arg);
      continue;
    }
    bool known = false;
    for (const auto flag : entry->flags) known = known || flag == arg;
    if (!known) return usage_error(ctx, "unknown option " + display_quoted(arg), entry);
    call.flags.insert(arg);
  }
  // Counted after the flags are taken out, so "stop --all" has no arguments. The table cannot
  // express that stop needs one or the other; cmd_stop checks that itself.
  if (call.args.size() < entry->min_args) return usage_error(ctx, "missing argument", entry);
  if (call.args.size() > entry->max_args) return usage_error(ctx, "too many arguments", entry);
  return run_command(*entry, call);
}

}  // namespace corvel

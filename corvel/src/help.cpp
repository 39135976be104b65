/*
 * Holds the program's usage text as one constant string, with no logic of its own. The text
 * restates by hand what other code does: the order of positional arguments, the tokens commands
 * print, the look-up of the data directory, the identity rules and the exit statuses. It is not
 * generated from that code, so a change to a command's arguments, tokens or statuses has to be
 * made in this text as well.
 */
#include "cli.h"

namespace corvel {

// The pointer refers to a string literal, which lives until the program ends, so a caller may keep
// it and must not free it. The text ends with a line break, so it can be written out as it stands.
const char* help_text() {
  // The text starts right after the opening parenthesis, so the title is the first line without a
  // blank one above it. Everything up to the closing mark is output as typed: quotes and line
  // breaks need no escapes, the indentation forms the columns, and a comment put between the lines
  // would be printed. A closing parenthesis directly followed by a double quote ends the literal,
  // so ("a") may appear in the text but "(a)" would cut it short.
  return R"(corvel - messages between the agents of a session

Usage: corvel COMMAND [ARGUMENTS]

A perch is an agent's registered identity. Messages sent to a perch wait in its inbox until a
poll of that perch hands them out; nothing is lost when nobody is polling.

Perches
  setup ID [--worker]     Set the perch ID up (again). --worker marks it as a worker perch,
                          which session-resume never offers and which must always be named
                          explicitly. Prints READY:ID.
  list                    One line per perch on standard output; "No corvels." when none.
  stop ID                 Stop the perch: its polls end, unread messages are kept for when it
                          is set up again. Prints STOPPED:ID (also when it was not set up).
  stop --all              Stop every perch. Prints STOPPED:all.
  reboot [ID]             Restart your perch: its running polls end and its record is renewed;
                          messages are kept. Prints REBOOTED:ID.

Messages (the body is standard input, byte for byte)
  send TARGET [FROM] [--deferred]
                          Commit the body to TARGET's inbox and wake its poll. A deferred
                          message does not wake the poll; it is handed out together with the
                          next ordinary one. Prints SENT:TARGET, or NO_PERCH:TARGET.
  deliver TARGET [FROM]   The older name of send (without --deferred).
  reply TARGET [MY_ID]    Answer the latest message you received from TARGET (waiting or
                          already handed out). Prints REPLIED:TARGET, or NO_MESSAGES:TARGET.
  poll ID [--setup] [--once]
                          Hand out the perch's messages in order of arrival, each as the line
                          "__REPLY_TO__:SENDER" followed by the body, and wait for more until
                          the perch is stopped. --setup sets the perch up first; --once ends
                          after the first messages were handed out. Messages wait while only
                          deferred ones are pending.

Live (for your own perch)
  live commune [ID]       Send the body to every other perch of your perch's session (every
                          other perch when it has no session). Prints SENT:X for each and
                          COMMUNED:N.
  live psyche-download [ID]
                          Show your perch's record and its unread messages on standard output,
                          without handing them out.
  live signoff [true|false] [ID]
                          Sign off. true (the default) stops your perch as stop does; false
                          only ends its running polls and keeps it set up. Prints SIGNED_OFF:ID.

Host hooks (standard input may hold the host's JSON with a "session_id"; it is read only
when it is not a terminal)
  session-resume          List on standard output the perches of the session that may be
                          resumed (all sessions when none is given); worker perches never.
  cleanup-session         Stop the session's perches whose recorded process has ended; unread
                          messages are kept. Prints STOPPED:ID for each and CLEANED:N.

Your perch
  Commands that act for you take your identity as their last argument. Without it, corvel uses
  the one perch (not a worker) whose session_id equals CORVEL_SESSION_ID.

Identities
  1 to 64 letters, digits, '.', '_' and '-', not starting with '.' or '-', not ending with '.',
  and not a device name reserved by Windows (con, nul, com1, ...).

Environment
  KRY_HOME                Data lives in $KRY_HOME/corvelery; without it in .kry/corvelery
                          under HOME (or USERPROFILE).
  CORVEL_SESSION_ID       The host session of the caller; recorded by setup.

Exit status
  0 success, 1 the request was not carried out, 2 bad command line or bad input.
)";
}

}  // namespace corvel

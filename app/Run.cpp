/*
 * Steps one session, unpaced, until its limit or a quit.
 */
#include "Run.h"

#include "Session.h"

namespace gloam::app {

int runGame(const RunOptions& options, std::ostream& out, std::ostream& err) {
    GameSession session(options, out);
    if (!session.start(err)) return 1;
    while (!session.over()) session.frame();
    // Gives 1 if the event log or a shot failed.
    return session.finish(err);
}

}  // namespace gloam::app

// The owner, group and mode of a file that a repair replaces, passed to the
// file that takes its place: a board owned by the BBS's user and repaired
// as root stays writable by the BBS.
#include "platform/file_services.h"
#include "repair/formats/text_buffer.h"
#include "repair/io/checked_io.h"
#include "repair/io/run_ending.h"

namespace repair {

void take_owner_and_mode_or_fail(platform::stream* made, const char* made_path, platform::stream* live,
                                 const char* live_path) {
    char holder[64];
    const int taken = platform::stream_take_owner_and_mode(made, live, holder, sizeof holder);
    if (taken == platform::owner_taken) return;
    if (taken < 0) fail_writing(made_path);
    path_buffer reason, advice;
    if (taken == platform::owner_refused) {
        format_message(reason, "\"%s\" belongs to %s.", live_path, holder);
        format_message(advice, "Its new copy cannot be given that owner: run VELTRASK as %s or as root.", holder);
    } else {
        format_message(reason, "\"%s\" belongs to the group %s.", live_path, holder);
        format_message(advice, "Its new copy cannot be given that group: run VELTRASK as a member or as root.");
    }
    end_before_replacing_because(reason.text, advice.text);
}

}  // namespace repair

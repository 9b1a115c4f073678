// tolvexan('cfsSetComment', handle, comment)
//
// Calls operation 10 (set comment) with the comment cut to 72 characters.
// Its result is not used; nothing is returned. Inputs after the comment are
// ignored.
#include <algorithm>

#include "commands/handlers.h"
#include "gateway/arguments.h"
#include "platform/cfs_abi.h"
#include "platform/cfs_library.h"

namespace tolvexan {

namespace {
constexpr std::size_t kCommentLimit = CFS_COMMENT_MAX;
}

void cfsSetComment(int count, const mxArray *inputs[]) {
    if (count < 3) {
        warn("cfsSetComment: not enough parameters: need 2 - see CFS definitions");
        return;
    }
    const Inputs in("cfsSetComment", count, inputs);
    const int32_t handle = in.i32(1, "handle");
    const std::size_t length = std::min(in.textColumns(2, "comment"), kCommentLimit);
    char *comment = static_cast<char *>(mxCalloc(length + 1, 1));
    in.text(2, "comment", comment, length + 1);
    cfs::setComment(handle, comment);
    mxFree(comment);
}

}  // namespace tolvexan

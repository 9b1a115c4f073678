// The library's 26 operations as a table of typed pointers, bound by
// ordinal through an export lookup. Shared by the library's tests and its
// fuzzers.
#ifndef TOLVEXAN_TESTS_LIBRARY_CFS_OPS_TABLE_H
#define TOLVEXAN_TESTS_LIBRARY_CFS_OPS_TABLE_H

#include <type_traits>

#include "platform/cfs_abi.h"

namespace cfsops {

// Gives each library operation a slot of its own function type, so that calls through the table
// are checked against that operation's signature. bindTable fills a table the caller owns, asking
// the lookup once for each slot, and the caller must check its result before calling through any
// slot.
struct Table {
    CfsCreateFileFn create;
    CfsSetFileChanFn setFileChan;
    CfsSetDSChanFn setDSChan;
    CfsWriteDataFn writeData;
    CfsClearDSFn clearDS;
    CfsInsertDSFn insertDS;
    CfsRemoveDSFn removeDS;
    CfsSetCommentFn setComment;
    CfsSetVarValFn setVarVal;
    CfsCloseFileFn close;
    CfsOpenFileFn open;
    CfsGetGenInfoFn genInfo;
    CfsGetFileInfoFn fileInfo;
    CfsGetVarDescFn varDesc;
    CfsGetVarValFn getVarVal;
    CfsGetFileChanFn getFileChan;
    CfsGetDSChanFn getDSChan;
    CfsGetChanDataFn chanData;
    CfsGetDSSizeFn dsSize;
    CfsReadDataFn readData;
    CfsDSFlagValueFn flagValue;
    CfsDSFlagsFn dsFlags;
    CfsFileErrorFn fileError;
    CfsCommitFileFn commit;
    CfsFileSizeFn fileSize;
    CfsAppendDSFn appendDS;
};

// Fills every slot through lookup(ordinal). Returns the first ordinal the
// lookup does not give, or 0 when all are bound.
template <typename Lookup>
int bindTable(Table &c, Lookup lookup) {
    int missing = 0;
    auto bind = [&](auto &slot, int ordinal) {
        // The lookup's result must convert to void * implicitly, so a lookup returning a function
        // pointer does not compile here.
        void *p = lookup(ordinal);
        // Binding goes on after a failure, and a later one does not replace the ordinal kept: if
        // clearDS and dsSize both fail, clearDS's is reported.
        if (p == nullptr && missing == 0) missing = ordinal;
        // The cast takes its type from the slot, so nothing checks that the ordinal belongs to it.
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(p);
    };
    // A member added to Table needs its own line here, or it keeps whatever value the caller's
    // table held.
    bind(c.create, CFS_ORD_CREATE_FILE);
    bind(c.setFileChan, CFS_ORD_SET_FILE_CHAN);
    bind(c.setDSChan, CFS_ORD_SET_DS_CHAN);
    bind(c.writeData, CFS_ORD_WRITE_DATA);
    bind(c.clearDS, CFS_ORD_CLEAR_DS);
    bind(c.insertDS, CFS_ORD_INSERT_DS);
    bind(c.removeDS, CFS_ORD_REMOVE_DS);
    bind(c.setComment, CFS_ORD_SET_COMMENT);
    bind(c.setVarVal, CFS_ORD_SET_VAR_VAL);
    bind(c.close, CFS_ORD_CLOSE_FILE);
    bind(c.open, CFS_ORD_OPEN_FILE);
    bind(c.genInfo, CFS_ORD_GET_GEN_INFO);
    bind(c.fileInfo, CFS_ORD_GET_FILE_INFO);
    bind(c.varDesc, CFS_ORD_GET_VAR_DESC);
    bind(c.getVarVal, CFS_ORD_GET_VAR_VAL);
    bind(c.getFileChan, CFS_ORD_GET_FILE_CHAN);
    bind(c.getDSChan, CFS_ORD_GET_DS_CHAN);
    bind(c.chanData, CFS_ORD_GET_CHAN_DATA);
    bind(c.dsSize, CFS_ORD_GET_DS_SIZE);
    bind(c.readData, CFS_ORD_READ_DATA);
    bind(c.flagValue, CFS_ORD_DS_FLAG_VALUE);
    bind(c.dsFlags, CFS_ORD_DS_FLAGS);
    bind(c.fileError, CFS_ORD_FILE_ERROR);
    bind(c.commit, CFS_ORD_COMMIT_FILE);
    bind(c.fileSize, CFS_ORD_FILE_SIZE);
    bind(c.appendDS, CFS_ORD_APPEND_DS);
    // When this is not 0, slots bound after that ordinal may be null too.
    return missing;
}

}  // namespace cfsops

#endif

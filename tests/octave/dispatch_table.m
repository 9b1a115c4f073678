function t = dispatch_table ()
  % The command table as scripts see it: name, outputs required (-1 for no
  % rule), the message when the output count differs, and its strength.
  t = {
    'cfsCreateCFSFile', 1, 'One output argument is required!', 'error'
    'cfsSetVarDesc',   -1, '', ''
    'cfsSetFileChan',  -1, '', ''
    'cfsSetDSChan',    -1, '', ''
    'cfsWriteData',     1, 'cfsWriteData: one output argument is required!', 'warning'
    'cfsInsertDS',      1, 'cfsInsertDS: one output argument is required!', 'warning'
    'cfsRemoveDS',     -1, '', ''
    'cfsClearDS',       1, 'cfsClearDS: one output argument is required!', 'warning'
    'cfsSetVarVal',    -1, '', ''
    'cfsSetComment',   -1, '', ''
    'cfsCloseFile',     1, 'cfsCloseFile: one output argument is required!', 'warning'
    'cfsOpenFile',      1, 'cfsOpenFile: one output argument is required!', 'error'
    'cfsGetGenInfo',    3, 'cfsGetGenInfo: three output arguments are required!', 'warning'
    'cfsGetFileInfo',   4, 'cfsGetFileInfo: output argument is required!', 'warning'
    'cfsGetVarDesc',    4, 'cfsGetVarDesc: four output arguments are required!', 'warning'
    'cfsGetVarVal',     1, 'cfsGetVarVal: one output argument is required!', 'warning'
    'cfsGetFileChan',   7, 'cfsGetFileChan: seven output arguments are required!', 'warning'
    'cfsGetDSChan',     6, 'cfsGetDSChan: six output arguments are required!', 'warning'
    'cfsGetChanData',   1, 'cfsGetChanData: one output argument is required!', 'warning'
    'cfsReadData',      1, 'cfsReadData: one output argument is required!', 'warning'
    'cfsGetDSSize',     1, 'cfsGetDSSize: one output argument is required!', 'warning'
    'cfsDSFlagValue',   1, 'cfsDSFlagValue: one output argument is required!', 'warning'
    'cfsDSFlags',       1, 'cfsDSFlags: one output argument is required!', 'warning'
    'cfsCommitCFSFile', 1, 'cfsCommitCFSFile: one output argument is required!', 'warning'
    'cfsFileError',     4, 'cfsFileError: four output arguments are required!', 'warning'
    'cfsFileSize',      1, 'cfsFileSize: one output argument is required!', 'warning'
    'cfsAppendDS',      1, 'cfsAppendDS: one output argument is required!', 'warning'
  };
end

function t = dispatch_table ()
  % The command table as scripts see it: name, outputs required (-1 for no
  % rule), the message when the output count differs, and its strength; then
  % what the command's handler answers to a call with no arguments of its
  % own: its strength (error, warning, printed, or call for a command that
  % needs none and calls the library, named by ordinal) and its message.
  t = {
    'cfsCreateCFSFile', 1, 'One output argument is required!', 'error', 'error', 'cfsCreateCFSFile: not enough parameters: need fName, com, bSize, chan, FVs, DSVs, (DSVAindex)'
    'cfsSetVarDesc',   -1, '', '', 'warning', 'cfsSetVarDesc: not enough parameters: need handle, varNo, varKind, varSize, varType, units, description, (DSVAindex)'
    'cfsSetFileChan',  -1, '', '', 'warning', 'cfsSetFileChan: not enough parameters: need 9 - see CFS definitions'
    'cfsSetDSChan',    -1, '', '', 'warning', 'cfsSetDSChan: not enough parameters: need 9 - see CFS definitions'
    'cfsWriteData',     1, 'cfsWriteData: one output argument is required!', 'warning', 'warning', 'cfsWriteData: not enough parameters: need 5 - see help file'
    'cfsInsertDS',      1, 'cfsInsertDS: one output argument is required!', 'warning', 'warning', 'cfsInsertDS: incorrect parameters: need filehandle, dataSection, flagSet'
    'cfsRemoveDS',     -1, '', '', 'warning', 'cfsRemoveDS: incorrect parameters: need filehandle, dataSection'
    'cfsClearDS',       1, 'cfsClearDS: one output argument is required!', 'warning', 'warning', 'cfsClearDS: incorrect parameters: need filehandle'
    'cfsSetVarVal',    -1, '', '', 'warning', 'cfsSetVarVal: not enough parameters need handle,varNo,varKind,dataSection,value, (DSVAindex)'
    'cfsSetComment',   -1, '', '', 'warning', 'cfsSetComment: not enough parameters: need 2 - see CFS definitions'
    'cfsCloseFile',     1, 'cfsCloseFile: one output argument is required!', 'warning', 'error', 'cfsCloseFile: not enough parameters: need file handle'
    'cfsOpenFile',      1, 'cfsOpenFile: one output argument is required!', 'error', 'error', 'cfsOpenFile: incorrect parameters: need filename, enableWrite, memoryTable'
    'cfsGetGenInfo',    3, 'cfsGetGenInfo: three output arguments are required!', 'warning', 'warning', 'cfsGetGenInfo: one input parameter (filehandle) needed'
    'cfsGetFileInfo',   4, 'cfsGetFileInfo: output argument is required!', 'warning', 'warning', 'cfsGetFileInfo: one input parameter (filehandle) needed'
    'cfsGetVarDesc',    4, 'cfsGetVarDesc: four output arguments are required!', 'warning', 'printed', 'Three input parameters - filehandle, varNo, varKind - are needed!'
    'cfsGetVarVal',     1, 'cfsGetVarVal: one output argument is required!', 'warning', 'warning', 'cfsGetVarVal: five or 6 input parameters - filehandle, varNo, varKind, dSect, varType (varSize)- are needed!'
    'cfsGetFileChan',   7, 'cfsGetFileChan: seven output arguments are required!', 'warning', 'warning', 'cfsGetFileChan: not enough parameters - need 2: file handle and channel number'
    'cfsGetDSChan',     6, 'cfsGetDSChan: six output arguments are required!', 'warning', 'warning', 'cfsGetDSChan: not enough parameters: need 3: file handle, channel number & dataSection'
    'cfsGetChanData',   1, 'cfsGetChanData: one output argument is required!', 'warning', 'warning', 'cfsGetChanData: not enough parameters: need 6: handle, channel, dSect, firstEl, numEl, datatype'
    'cfsReadData',      1, 'cfsReadData: one output argument is required!', 'warning', 'warning', 'cfsReaddata: not enough parameters: need file handle, dataSection, startOffset, no. of points and datatype'
    'cfsGetDSSize',     1, 'cfsGetDSSize: one output argument is required!', 'warning', 'error', 'cfsGetDSSize: not enough parameters: need file handle and dataSection'
    'cfsDSFlagValue',   1, 'cfsDSFlagValue: one output argument is required!', 'warning', 'error', 'cfsDSFlagValue: not enough parameters: need flag value (0-15)'
    'cfsDSFlags',       1, 'cfsDSFlags: one output argument is required!', 'warning', 'error', 'cfsDSFlags: not enough parameters: need handle, dSect and setit (and, perhaps, flagSet)'
    'cfsCommitCFSFile', 1, 'cfsCommitCFSFile: one output argument is required!', 'warning', 'error', 'cfsCommitCFSFile: not enough parameters: need file handle'
    'cfsFileError',     4, 'cfsFileError: four output arguments are required!', 'warning', 'call', '25'
    'cfsFileSize',      1, 'cfsFileSize: one output argument is required!', 'warning', 'error', 'cfsFileSize: not enough parameters for cfsFileSize: need file handle'
    'cfsAppendDS',      1, 'cfsAppendDS: one output argument is required!', 'warning', 'error', 'cfsAppendDS: not enough parameters: need handle, lSize, flagSet'
  };
end

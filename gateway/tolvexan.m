% TOLVEXAN  Read and write CFS data files.
%
%   result = tolvexan(command, arg1, arg2, ...)
%
%   Reading:  h = tolvexan('cfsOpenFile', name, enableWrite, memoryTable)
%             [time, date, comment] = tolvexan('cfsGetGenInfo', h)
%             [channels, fileVars, dsVars, sections] = tolvexan('cfsGetFileInfo', h)
%             [name, yUnits, xUnits, dataType, dataKind, spacing, other] = tolvexan('cfsGetFileChan', h, channel)
%             [startOffset, points, yScale, yOffset, xScale, xOffset] = tolvexan('cfsGetDSChan', h, channel, section)
%             data = tolvexan('cfsGetChanData', h, channel, section, firstEl, numEl, datatype)
%             data = tolvexan('cfsReadData', h, section, startOffset, points, datatype)
%             [varSize, varType, units, description] = tolvexan('cfsGetVarDesc', h, varNo, varKind)
%             value = tolvexan('cfsGetVarVal', h, varNo, varKind, section, varType, varSize)
%             bytes = tolvexan('cfsGetDSSize', h, section)
%             flags = tolvexan('cfsDSFlags', h, section, 0)
%
%   Writing:  tolvexan('cfsSetVarDesc', 0, varNo, varKind, varSize, varType, units, description, DSVAindex)
%             h = tolvexan('cfsCreateCFSFile', name, comment, blockSize, channels, fileVars, dsVars, DSVAindex)
%             tolvexan('cfsSetComment', h, comment)
%             tolvexan('cfsSetFileChan', h, channel, name, yUnits, xUnits, dataType, dataKind, spacing, other)
%             tolvexan('cfsSetDSChan', h, channel, section, startOffset, points, yScale, yOffset, xScale, xOffset)
%             r = tolvexan('cfsWriteData', h, section, startOffset, datatype, data)
%             tolvexan('cfsSetVarVal', h, varNo, varKind, section, value, DSVAindex)
%             r = tolvexan('cfsInsertDS', h, section, flags)
%             r = tolvexan('cfsAppendDS', h, bytes, flags)
%             r = tolvexan('cfsClearDS', h)
%             tolvexan('cfsRemoveDS', h, section)
%             flags = tolvexan('cfsDSFlags', h, section, 1, flags)
%             value = tolvexan('cfsDSFlagValue', flagNumber)
%
%   Files:    r = tolvexan('cfsCommitCFSFile', h)
%             r = tolvexan('cfsCloseFile', h)
%             bytes = tolvexan('cfsFileSize', h)
%             [r, handle, operation, error] = tolvexan('cfsFileError')
%
%   Data type codes: 2 int16, 3 uint16, 4 int32, 5 single, 6 double,
%   7 text (variables only).

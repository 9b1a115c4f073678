function r = bench_write_channel (file, x, code, commit)
  % r = bench_write_channel (file, x, code)
  % r = bench_write_channel (file, x, code, commit)
  %
  % Writes x as the one channel, of data type code, of data section 1 of a
  % new file, through the bare commands with the values already in the form
  % they are stored in; r is the close's result. With commit true, the file
  % is committed before it is closed, as a durable write does.
  %
  % Example:
  %   r = bench_write_channel ('x.cfs', int16 (1:10)', 2, true);
  if (nargin < 4)
    commit = false;
  end
  sizes = [0 0 2 2 4 4 8];
  h = tolvexan ('cfsCreateCFSFile', file, 'bench', 1024, 1, 1, 0);
  tolvexan ('cfsSetFileChan', h, 0, 'x', 'mV', 's', code, 0, sizes(code + 1), 0);
  r = tolvexan ('cfsWriteData', h, 0, 0, code, x);
  tolvexan ('cfsSetDSChan', h, 0, 0, 0, numel (x), 1, 0, 1, 0);
  r = tolvexan ('cfsInsertDS', h, 0, 0);
  if (commit)
    r = tolvexan ('cfsCommitCFSFile', h);
  end
  r = tolvexan ('cfsCloseFile', h);
end

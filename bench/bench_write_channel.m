function r = bench_write_channel (file, x, code)
  % r = bench_write_channel (file, x, code)
  %
  % Writes x as the one channel, of data type code, of data section 1 of a
  % new file, through the bare commands with the values already in the form
  % they are stored in; r is the close's result.
  sizes = [0 0 2 2 4 4 8];
  h = tolvexan ('cfsCreateCFSFile', file, 'bench', 1024, 1, 1, 0);
  tolvexan ('cfsSetFileChan', h, 0, 'x', 'mV', 's', code, 0, sizes(code + 1), 0);
  r = tolvexan ('cfsWriteData', h, 0, 0, code, x);
  tolvexan ('cfsSetDSChan', h, 0, 0, 0, numel (x), 1, 0, 1, 0);
  r = tolvexan ('cfsInsertDS', h, 0, 0);
  r = tolvexan ('cfsCloseFile', h);
end

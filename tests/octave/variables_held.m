function [fileSet, ds0, ds1] = variables_held ()
  % The held description sets as creation hands them to the library: each a
  % 100x36 uint8 matrix, one row per record. Creates two files through the
  % recording double (which writes the stamp into file record 0).
  h = tolvexan ('cfsCreateCFSFile', 'held0.cfs', '', 0, 0, 100, 100, 0);
  h = tolvexan ('cfsCreateCFSFile', 'held1.cfs', '', 0, 0, 100, 100, 1);
  c = calls_of (2);
  fileSet = reshape (c(end).inputs{1}, 36, 100)';
  ds0 = reshape (c(end - 1).inputs{2}, 36, 100)';
  ds1 = reshape (c(end).inputs{2}, 36, 100)';
end

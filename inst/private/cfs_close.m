function r = cfs_close (h)
  % Closes file h and returns the library's result. Callers hold a file
  % with onCleanup (@() cfs_close (h)), so that it is closed on every path
  % out of them, errors included; the close here asks for its output,
  % without which the module only warns and leaves the file open.
  r = tolvexan ('cfsCloseFile', h);
end

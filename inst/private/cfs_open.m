function h = cfs_open (file, enableWrite)
  % Opens a file for reading (enableWrite 0) or editing (1) and returns its
  % handle; a refusal is an error that names the file and the reason.
  % Callers hold the file with onCleanup (@() cfs_close (h)) right after.
  % The temporaries that dead writers of cfswrite left beside it go first.
  if (~ (ischar (file) && (isrow (file) || isempty (file))))
    error ('tolvexan:badArgument', 'cannot open a file: its name must be a character row, not %s', ...
           cfs_shown (file));
  end
  if (~ isempty (file))
    cfs_file_name (file, 'open');
    cfs_remove_dead (file);
  end
  h = tolvexan ('cfsOpenFile', file, enableWrite, 0);
  if (h < 0)
    cfs_fail ('open', 'open', file, h);
  end
  % The library keeps its first refusal until it is asked for it; asking
  % now means that a later record belongs to this file's work.
  [~, ~, ~, ~] = tolvexan ('cfsFileError');
end

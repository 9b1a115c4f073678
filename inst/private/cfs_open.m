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
    if (numel (file) > 1023 || ~ all (file))
      cfs_file_name (file, 'open');
    end
    % What cfs_remove_dead does, called in place: this runs before every
    % cfsread and cfsinfo, where two more calls cost more than the work.
    try
      cfs_native ('removeDead', file);
    catch err
      cfs_native_error (err);
    end
  end
  h = tolvexan ('cfsOpenFile', file, enableWrite, 0);
  if (h < 0)
    cfs_fail ('open', 'open', file, h);
  end
  % The library keeps its first refusal until it is asked for it; asking
  % now means that a later record belongs to this file's work.
  [~, ~, ~, ~] = tolvexan ('cfsFileError');
end

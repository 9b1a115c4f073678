function cfs_place (temp, file)
  % Moves the finished temporary file onto the target in one step; an
  % existing file there is replaced only now. Then syncs the folder.
  if (exist ('OCTAVE_VERSION', 'builtin'))
    [err, msg] = rename (temp, file);
    ok = err == 0;
  else
    [ok, msg] = movefile (temp, file, 'f');
  end
  if (~ ok)
    cfs_fail ('write', 'write', file, sprintf ('the finished file could not be moved into place (%s)', msg));
  end
  % The folder's record of the new name is durable only once the folder
  % is synced.
  cfs_native_call ('syncDirectory', file);
end

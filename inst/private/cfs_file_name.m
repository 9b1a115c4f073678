function cfs_file_name (file, doing)
  % Refuses, as tolvexan:badArgument, a file name that the library cannot
  % be given: it must be a character row of 1 to 1023 characters without a
  % zero character (which would end it early). doing names the work
  % ('open', 'write'...) in the message.
  if (~ (ischar (file) && isrow (file)))
    error ('tolvexan:badArgument', 'cannot %s a file: its name must be a character row, not %s', ...
           doing, cfs_shown (file));
  end
  if (any (file == 0))
    error ('tolvexan:badArgument', 'cannot %s ''%s'': a file name must not contain a zero character', ...
           doing, strrep (file, char (0), '\0'));
  end
  if (numel (file) > 1023)
    error ('tolvexan:badArgument', 'cannot %s ''%s...'': its name has %d characters, at most 1023 are taken', ...
           doing, file(1:40), numel (file));
  end
end

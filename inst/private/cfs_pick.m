function pick = cfs_pick (chosen, names, count, what, file)
  % Indexes (from 1) of the chosen items among `count` of a file's
  % channels (named `names`, numbered from 0) or data sections (numbered
  % from 1): ':' chooses all; numbers or names choose those, in the order
  % given. An item that the file does not have is an error.
  sections = strcmp (what, 'data section');
  if (ischar (chosen) && strcmp (chosen, ':'))
    pick = 1:count;
    return;
  end
  if (ischar (chosen) && ~sections)
    chosen = cellstr (chosen);
  end
  if (iscellstr (chosen) && ~sections)
    pick = zeros (1, numel (chosen));
    for k = 1:numel (chosen)
      at = find (strcmp (names, chosen{k}), 1);
      if (isempty (at))
        cfs_fail ('noChannel', 'read', file, sprintf ('it has no channel named ''%s''', chosen{k}));
      end
      pick(k) = at;
    end
    return;
  end
  if (~ (isnumeric (chosen) && isreal (chosen) && all (isfinite (chosen(:)))))
    if (sections)
      cfs_fail ('badOption', 'read', file, 'sections must be data section numbers (from 1)');
    end
    cfs_fail ('badOption', 'read', file, 'channels must be channel numbers (from 0) or names');
  end
  numbers = double (chosen(:)');
  first = double (~sections);
  base = 1 - first;
  bad = find (numbers ~= fix (numbers) | numbers < base | numbers > count - first, 1);
  if (~ isempty (bad))
    if (sections)
      cfs_fail ('noSection', 'read', file, sprintf ('it has no data section %g (it has %d)', ...
                                                    numbers(bad), count));
    end
    cfs_fail ('noChannel', 'read', file, sprintf ('it has no channel %g (it has %d, numbered from 0)', ...
                                                  numbers(bad), count));
  end
  pick = numbers + first;
end

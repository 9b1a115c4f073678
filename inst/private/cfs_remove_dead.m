function cfs_remove_dead (file)
  % Removes the temporaries that writers of `file` (cfswrite) left when
  % they died: '.<name>.<token>.part' and '.<name>.<token>.lock' beside
  % it, with their journals and the library's own temporaries of them, of
  % each token whose lock nobody holds. A live writer holds its lock open
  % for writing from before its part exists until after the part is
  % renamed or removed, and the library refuses (-2) to open a file that
  % is open for writing, here or in another process, for editing: a lock
  % that opens is a dead writer's. Without a lock the token's part is left
  % alone (its writer may not have made the lock yet); the library's dead
  % temporaries of the lock's name go, as the library removes them when
  % that name is opened. Temporaries of other targets are not touched.
  % Removing is best effort: it raises no error.
  [folder, base] = cfs_split_path (file);
  if (isempty (base))
    return;
  end
  prefix = ['.' base '.'];
  stem = cfs_temp_names (file, '');
  stem = stem(1:end - numel ('.part'));
  if (any (ismember (base, '*?[]{}\')))
    where = folder;
    if (isempty (where))
      where = '.';
    end
    if (~ isfolder (where))
      return;
    end
    listed = dir (where);
  else
    listed = dir ([stem '*']);
  end
  names = {listed.name};
  tokens = cell (1, 0);
  kept = cell (1, 0);
  digits = '0':'9';
  for i = 1:numel (names)
    n = names{i};
    if (numel (n) <= numel (prefix) + 5 || ~ strncmp (n, prefix, numel (prefix)))
      continue;
    end
    rest = n(numel (prefix) + 1:end);
    dot = find (rest == '.', 1);
    if (isempty (dot) || dot == 1 || numel (rest) < dot + 4)
      continue;
    end
    token = rest(1:dot - 1);
    kind = rest(dot:dot + 4);
    tail = rest(dot + 5:end);
    if (numel (tail) >= 8 && strcmp (tail(end - 7:end), '-journal'))
      tail = tail(1:end - 8);
    end
    % tail: nothing, or the library's '.<pid>-<n>.tmp'
    middle = '';
    if (numel (tail) > 5 && tail(1) == '.' && strcmp (tail(end - 3:end), '.tmp'))
      middle = tail(2:end - 4);
    end
    dash = find (middle == '-', 1);
    libraryTemp = ~ isempty (dash) && dash > 1 && dash < numel (middle) ...
                  && all (ismember (middle([1:dash - 1, dash + 1:end]), digits));
    if (~ (all (ismember (token, ['A':'Z', 'a':'z', digits, '-_'])) ...
           && any (strcmp (kind, {'.part', '.lock'})) && (isempty (tail) || libraryTemp)))
      continue;
    end
    tokens{end + 1} = token;
    kept{end + 1} = n;
  end
  for token = unique (tokens)
    [~, lock] = cfs_temp_names (file, token{1});
    if (exist (lock, 'file') ~= 2)
      % The library removes the dead temporaries of a name it is asked to
      % open, here one that is missing (-2).
      h = tolvexan ('cfsOpenFile', lock, 0, 0);
      if (h >= 0)
        r = tolvexan ('cfsCloseFile', h);
      end
      [~, ~, ~, ~] = tolvexan ('cfsFileError');
      continue;
    end
    h = tolvexan ('cfsOpenFile', lock, 1, 0);
    [~, ~, ~, ~] = tolvexan ('cfsFileError');
    if (h >= 0)
      r = tolvexan ('cfsCloseFile', h);
    elseif (h ~= -3)
      % Held (-2): its writer is alive; or not to be told now.
      continue;
    end
    % The lock goes last, so that a remover cut short leaves it to say
    % that the rest is dead.
    mine = kept(strcmp (tokens, token{1}));
    [~, lockBase] = cfs_split_path (lock);
    last = strncmp (mine, lockBase, numel (lockBase));
    for n = [mine(~ last), mine(last)]
      f = [stem(1:end - numel (prefix)) n{1}];
      if (exist (f, 'file') == 2)
        try
          delete (f);
        catch
        end
      end
    end
  end
end

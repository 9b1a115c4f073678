function opts = cfs_options (args, defaults, fn)
  % Name/value options `args` (a cell) over the struct `defaults`, whose
  % field names are the names known to function `fn`. Names are matched
  % without regard to case; an unknown name or an odd count is an error.
  opts = defaults;
  if (mod (numel (args), 2) ~= 0)
    error ('tolvexan:badOption', '%s: options come in name/value pairs', fn);
  end
  for i = 1:2:numel (args)
    name = args{i};
    if (ischar (name) && isrow (name) && isfield (defaults, name))
      % Given as it is known: the common case, without a search.
      opts.(name) = args{i + 1};
      continue;
    end
    known = fieldnames (defaults);
    at = [];
    if (ischar (name))
      at = find (strcmpi (known, name), 1);
    end
    if (isempty (at))
      if (ischar (name))
        shown = name;
      else
        shown = ['a ' class(name)];
      end
      error ('tolvexan:badOption', '%s: unknown option ''%s'' (known: %s)', fn, shown, ...
             strjoin (known', ', '));
    end
    opts.(known{at}) = args{i + 1};
  end
end

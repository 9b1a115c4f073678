function d = cfs_short_form (sweeps, opts, file)
  % The struct that cfswrite writes, made from sweeps: a cell array with
  % one entry per data section, each a matrix with one column per channel
  % or a cell of one vector per channel, and the options names, yUnits,
  % xUnits, interval (the sample interval) and dataType (a code or a class
  % name, for every channel or one each).
  bad = @(varargin) error ('tolvexan:badStruct', ['cannot write ''%s'': ' varargin{1}], ...
                           file, varargin{2:end});
  ns = numel (sweeps);
  names = cfs_cellstr (opts.names);
  data = cell (1, ns);
  nch = [];
  for s = 1:ns
    w = sweeps{s};
    if (isnumeric (w) || islogical (w))
      % A row is one channel, unless the names say it is one sample each.
      if (isrow (w) && numel (names) ~= numel (w))
        w = w(:);
      end
      cols = cell (1, size (w, 2));
      for k = 1:size (w, 2)
        cols{k} = w(:, k);
      end
      w = cols;
    elseif (~ iscell (w))
      bad ('sweep %d must be a matrix (one column per channel) or a cell of vectors', s);
    end
    if (isempty (nch))
      nch = numel (w);
    elseif (numel (w) ~= nch)
      bad ('sweep %d has %d channels, sweep 1 has %d', s, numel (w), nch);
    end
    data{s} = reshape (w, 1, []);
  end
  if (isempty (nch))
    nch = numel (names);
  end
  if (isempty (names))
    names = arrayfun (@(k) sprintf ('Channel %d', k), 1:nch, 'UniformOutput', false);
  end
  yUnits = cfs_spread (cfs_cellstr (opts.yUnits), nch, '');
  xUnits = cfs_spread (cfs_cellstr (opts.xUnits), nch, 's');
  types = opts.dataType;
  if (~ iscell (types))
    types = {types};
  end
  types = cfs_spread (types, nch, 'double');
  if (numel (names) ~= nch || numel (yUnits) ~= nch || numel (xUnits) ~= nch || numel (types) ~= nch)
    bad ('names, yUnits, xUnits and dataType need one entry per channel (%d), or one for all', nch);
  end
  d.comment = opts.comment;
  d.channels = struct ('name', names, 'yUnits', yUnits, 'xUnits', xUnits, 'dataType', types);
  d.sections = struct ('data', data);
end

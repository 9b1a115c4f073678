function d = cfs_short_form (sweeps, opts, file, existing)
  % The struct that cfswrite writes, made from sweeps: a row or column
  % cell with one entry per data section, each a matrix with one column
  % per channel (a row is one channel, unless 'names' names one channel
  % for each of its elements) or a row or column cell of one vector per
  % channel, and the options names, yUnits, xUnits and dataType (a code or
  % a class name, for every channel or one each; [] when not given).
  % existing: what cfsinfo says of the file appended to, whose channels
  % give what the options do not; [] for a new file.
  bad = @(varargin) error ('tolvexan:badStruct', ['cannot write ''%s'': ' varargin{1}], ...
                           file, varargin{2:end});
  badOption = @(varargin) error ('tolvexan:badOption', ['cannot write ''%s'': ' varargin{1}], ...
                                 file, varargin{2:end});
  if (~ (isvector (sweeps) || isempty (sweeps)))
    bad ('the sweeps must be a row or column cell, one entry per data section, not a %s cell', ...
         regexprep (sprintf ('%dx', size (sweeps)), 'x$', ''));
  end
  ns = numel (sweeps);
  names = cfs_texts_option (opts.names, 'names', badOption);
  data = cell (1, ns);
  nch = [];
  for s = 1:ns
    w = sweeps{s};
    if ((isnumeric (w) || islogical (w)) && isreal (w) && ~ issparse (w) && ndims (w) == 2)
      % A row is one channel, unless the names say it is one sample each.
      if (isrow (w) && numel (names) ~= numel (w))
        w = w(:);
      end
      cols = cell (1, size (w, 2));
      for k = 1:size (w, 2)
        cols{k} = w(:, k);
      end
      w = cols;
    elseif (~ (iscell (w) && (isvector (w) || isempty (w))))
      bad (['sweep %d must be a real full matrix (one column per channel) or a row or column ' ...
            'cell of vectors (one per channel), not %s'], s, cfs_shown (w));
    end
    if (isempty (nch))
      nch = numel (w);
    elseif (numel (w) ~= nch)
      bad ('sweep %d has %d channels, sweep 1 has %d', s, numel (w), nch);
    end
    data{s} = reshape (w, 1, []);
  end
  yUnits = cfs_texts_option (opts.yUnits, 'yUnits', badOption);
  xUnits = cfs_texts_option (opts.xUnits, 'xUnits', badOption);
  types = opts.dataType;
  if (iscell (types) && isempty (types))
    badOption ('dataType must be a code or class name, or a cell of them, not an empty cell');
  end
  if (~ iscell (types))
    types = {types};
  end
  types = reshape (types, 1, []);
  if (numel (types) == 1 && isempty (types{1}))
    types = {};
  end
  if (isempty (nch))
    nch = numel (names);
    if (~ isempty (existing) && nch == 0)
      nch = numel (existing.channels);
    end
  end
  if (~ isempty (existing) && numel (existing.channels) == nch)
    % What the options leave out is the file's.
    have = existing.channels;
    if (isempty (names))
      names = {have.name};
    end
    if (isempty (yUnits))
      yUnits = {have.yUnits};
    end
    if (isempty (xUnits))
      xUnits = {have.xUnits};
    end
    if (isempty (types))
      types = {have.dataType};
    end
  end
  if (isempty (names))
    names = arrayfun (@(k) sprintf ('Channel %d', k), 1:nch, 'UniformOutput', false);
  end
  yUnits = cfs_spread (yUnits, nch, '');
  xUnits = cfs_spread (xUnits, nch, 's');
  types = cfs_spread (types, nch, 'double');
  if (numel (names) ~= nch || numel (yUnits) ~= nch || numel (xUnits) ~= nch || numel (types) ~= nch)
    bad ('names, yUnits, xUnits and dataType need one entry per channel (%d), or one for all', nch);
  end
  d.comment = opts.comment;
  d.channels = struct ('name', names, 'yUnits', yUnits, 'xUnits', xUnits, 'dataType', types);
  d.sections = struct ('data', data);
end

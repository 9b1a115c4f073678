function [d, table] = cfs_short_form (sweeps, opts, file, existing)
  % The struct that cfswrite writes, made from sweeps: a row or column
  % cell with one entry per data section, each a matrix with one column
  % per channel (a row is one channel, unless 'names' names one channel
  % for each of its elements) or a row or column cell of one vector per
  % channel, and the options names, yUnits, xUnits and dataType (a code or
  % a class name, for every channel or one each; [] when not given).
  % existing: what cfsinfo says of the file appended to, whose channels
  % give what the options do not; [] for a new file.
  % table: where every sweep is a real full matrix, its channels' vectors
  % taken apart without a step per sweep, as cfs_write_plan takes them:
  % data, a cell with a row per channel and a column per section, and
  % kind, lo and hi of each, as cfs_native('extremes') gives them. d then
  % has no sections, unless table is not asked for. [] otherwise, and
  % d.sections holds the data.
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
  [table, nch] = matrices (sweeps, numel (names));
  if (isempty (table))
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
  if (isempty (table))
    d.sections = struct ('data', data);
  elseif (nargout < 2)
    d.sections = struct ('data', num2cell (table.data', 2)');
  end
end

function [table, nch] = matrices (sweeps, named)
  % The sweeps' columns, one row per channel and one column per sweep, with
  % what cfs_native('extremes') says of each, where every sweep is a real
  % full matrix with as many channels as the first: taken apart by
  % builtins, without a step per sweep. [] otherwise, for the loop to make
  % them or name the fault.
  table = [];
  nch = [];
  if (isempty (sweeps))
    return;
  end
  % Sparse matrices are found below, by their columns' kind.
  if (~ (all (cellfun ('isnumeric', sweeps) | cellfun ('islogical', sweeps)) ...
         && all (cellfun ('isreal', sweeps)) && all (cellfun ('ndims', sweeps) == 2)))
    return;
  end
  r = cellfun ('size', sweeps, 1);
  c = cellfun ('size', sweeps, 2);
  % A row is one channel, unless the names say it is one sample each.
  flip = r == 1 & c ~= named;
  c(flip) = 1;
  nch = c(1);
  if (nch == 0 || any (c ~= nch))
    return;
  end
  if (nch == 1)
    % Each sweep is its one column (or a row made one).
    D = reshape (sweeps, 1, []);
    for s = find (flip(:)')
      D{s} = D{s}(:);
    end
  else
    D = cellfun (@(w) num2cell (w, 1), reshape (sweeps, 1, []), 'UniformOutput', false);
    D = reshape ([D{:}], nch, []);
  end
  [kind, lo, hi] = cfs_native_call ('extremes', '', D);
  if (all (kind(:)))
    table = struct ('data', {D}, 'kind', kind, 'lo', lo, 'hi', hi);
  end
end

%!test
%! % Sweeps taken apart by builtins are those of the loop: columns, rows
%! % made columns or taken as one sample each, logical and integer classes,
%! % empty sweeps, and two channels.
%! opts = struct ('names', {{}}, 'yUnits', {{}}, 'xUnits', {{}}, 'dataType', [], 'comment', '');
%! cases = {
%!   {[1; 2], [3 4 5], int16([6; 7]), true(2, 1), zeros(0, 1), 8}
%!   {[1 2; 3 4], int16([5 6; 7 8]), zeros(0, 2), single([1 2; 3 4; 5 6])}
%! };
%! for i = 1:numel (cases)
%!   w = cases{i};
%!   d = cfs_short_form (w, opts, 'x.cfs', []);
%!   % The same sweeps through the loop, which a cell sweep forces.
%!   slow = cfs_short_form ([w, {num2cell(1:size (w{1}, 2))}], opts, 'x.cfs', []);
%!   assert (isequal (size (d.sections), [1 numel(w)]));
%!   for s = 1:numel (w)
%!     a = d.sections(s).data;
%!     b = slow.sections(s).data;
%!     assert (isequal (size (a), size (b)) && all (cellfun (@(x, y) isequal (x, y) ...
%!             && strcmp (class (x), class (y)) && isequal (size (x), size (y)), a, b)));
%!   end
%! end
%! % A row of two is two channels when two names are given.
%! o = opts;
%! o.names = {'a', 'b'};
%! d = cfs_short_form ({[1 2], [3 4; 5 6]}, o, 'x.cfs', []);
%! assert (isequal (d.sections(1).data, {1, 2}) && isequal (d.sections(2).data, {[3; 5], [4; 6]}));
%!error <sweep 3 has 2 channels, sweep 1 has 1> cfs_short_form ({1, 2, [1 2; 3 4]}, struct ('names', {{}}, 'yUnits', {{}}, 'xUnits', {{}}, 'dataType', [], 'comment', ''), 'x.cfs', [])
%!error <sweep 2 must be a real full matrix .* not a sparse double> cfs_short_form ({[1; 2], sparse([3; 4])}, struct ('names', {{}}, 'yUnits', {{}}, 'xUnits', {{}}, 'dataType', 'int16', 'comment', ''), 'x.cfs', [])

function [secs, table] = cfs_read_sections (h, sections, chans, types, sizes)
  % The descriptions of data sections `sections` (from 1) and of channels
  % `chans` (from 0) in each, with the section variables of `types` and
  % `sizes`. This loop is where a file of many sections spends its time,
  % so it makes only the module's calls and fills arrays; the structs are
  % made after it, all at once. table holds the channels' fields as
  % matrices (one row per channel, one column per section): points,
  % yScale, yOffset, xScale, xOffset.
  ns = numel (sections);
  nk = numel (chans);
  nv = numel (types);
  flags = zeros (1, ns);
  bytes = zeros (1, ns);
  vars = cell (1, ns);
  so = zeros (nk, ns); pts = so; ys = so; yo = so; xs = so; xo = so;
  for i = 1:ns
    s = sections(i);
    flags(i) = tolvexan ('cfsDSFlags', h, s, 0);
    bytes(i) = tolvexan ('cfsGetDSSize', h, s);
    values = cell (1, nv);
    for v = 1:nv
      values{v} = cfs_var_value (h, v - 1, 1, s, types(v), sizes(v));
    end
    vars{i} = values;
    for k = 1:nk
      [so(k, i), pts(k, i), ys(k, i), yo(k, i), xs(k, i), xo(k, i)] = ...
        tolvexan ('cfsGetDSChan', h, chans(k), s);
    end
  end
  grid = struct ('points', num2cell (pts), 'yScale', num2cell (ys), 'yOffset', num2cell (yo), ...
                'xScale', num2cell (xs), 'xOffset', num2cell (xo), 'startOffset', num2cell (so));
  if (nk > 0 && ns > 0)
    chan = reshape (mat2cell (reshape (grid, nk, ns)', ones (1, ns), nk), 1, ns);
  else
    chan = repmat ({reshape(grid(1:0), 1, 0)}, 1, ns);
  end
  table = struct ('points', pts, 'yScale', ys, 'yOffset', yo, 'xScale', xs, 'xOffset', xo);
  % Flag numbers once for each different flag word.
  [words, ~, which] = unique (flags);
  lists = cell (1, numel (words));
  for i = 1:numel (words)
    lists{i} = find (bitand (words(i), 2 .^ (0:15))) - 1;
  end
  numbers = reshape (lists(which), 1, ns);
  secs = struct ('number', num2cell (sections), 'flags', num2cell (flags), ...
                 'flagNumbers', numbers, 'bytes', num2cell (bytes), 'vars', vars, ...
                 'channels', chan);
end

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
  for i = 1:ns
    flags(i) = tolvexan ('cfsDSFlags', h, sections(i), 0);
    bytes(i) = tolvexan ('cfsGetDSSize', h, sections(i));
  end
  % Values by the type and size that the file describes each variable
  % with (a text's size is ignored for other types); none for a type that
  % holds no value.
  values = cell (nv, ns);
  for v = find (types >= 2 & types <= 7)
    for i = 1:ns
      values{v, i} = tolvexan ('cfsGetVarVal', h, v - 1, 1, sections(i), types(v), max (sizes(v), 0));
    end
  end
  so = zeros (nk, ns); pts = so; ys = so; yo = so; xs = so; xo = so;
  for k = 1:nk
    c = chans(k);
    for i = 1:ns
      [so(k, i), pts(k, i), ys(k, i), yo(k, i), xs(k, i), xo(k, i)] = ...
        tolvexan ('cfsGetDSChan', h, c, sections(i));
    end
  end
  if (ns > 0)
    vars = reshape (mat2cell (values', ones (1, ns), nv), 1, ns);
  else
    vars = cell (1, 0);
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

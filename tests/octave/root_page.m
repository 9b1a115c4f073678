function [page, bytes] = root_page (f, table)
  % [page, bytes] = root_page (f, table)
  %
  % The root page (numbered from 1) of a table of the SQLite database in
  % file f, and the database's page size, read from the schema's records
  % on page 1 (which holds the whole schema of the files tests make).
  %
  % Example:
  %   [p, n] = root_page ('x.cfs', 'section_channel');
  fid = fopen (f, 'r');
  b = fread (fid, Inf, 'uint8=>double')';
  fclose (fid);
  bytes = b(17) * 256 + b(18);
  at = 101;                                 % page 1's b-tree header
  assert (b(at) == 13, 'the schema is not one leaf page');
  cells = b(at + 3) * 256 + b(at + 4);
  page = [];
  for k = 1:cells
    p = at + 8 + 2 * (k - 1);
    i = b(p) * 256 + b(p + 1) + 1;          % the cell: payload size, rowid, record
    [~, i] = varint (b, i);
    [~, i] = varint (b, i);
    [header, j] = varint (b, i);
    types = [];
    while (j < i + header)
      [t, j] = varint (b, j);
      types(end+1) = t;
    end
    fields = cell (1, 4);
    for c = 1:4
      [fields{c}, j] = field (b, j, types(c));
    end
    if (strcmp (fields{1}, 'table') && strcmp (fields{2}, table))
      page = fields{4};
    end
  end
  assert (! isempty (page), 'no table %s', table);
end

function [v, i] = varint (b, i)
  v = 0;
  for n = 1:9
    byte = b(i);
    i += 1;
    if (n == 9)
      v = v * 256 + byte;
      return;
    end
    v = v * 128 + bitand (byte, 127);
    if (byte < 128)
      return;
    end
  end
end

function [v, i] = field (b, i, t)
  widths = [1 2 3 4 6 8];
  if (t == 0)
    v = [];
  elseif (t <= 6)
    n = widths(t);
    v = b(i:i + n - 1) * 256 .^ (n - 1:-1:0)';
    i += n;
  elseif (t == 8 || t == 9)
    v = t - 8;
  elseif (t >= 13 && mod (t, 2) == 1)
    n = (t - 13) / 2;
    v = char (b(i:i + n - 1));
    i += n;
  else
    error ('root_page: a schema field of serial type %d', t);
  end
end

function cfs_kinds_checked (s, where, fields, kinds, fn)
  % Refuses, as tolvexan:badArgument from function fn, a struct array s
  % (named `where` in the message, e.g. 'info.channels') that lacks one of
  % `fields` or holds in one of them a value of another kind than
  % kinds{i}: 'text' (a character row or ''), 'number' (a real numeric
  % scalar), 'value' (a text, a real numeric scalar or []), 'struct' (a
  % struct array), 'cell' (a cell array), 'vector' (a real numeric vector
  % or empty, full or a range). cfsdisp and cfsplot take what cfsinfo and
  % cfsread return; this is how a changed copy is told from it.
  if (~ isstruct (s))
    error ('tolvexan:badArgument', '%s: %s must be a struct array, not %s', fn, where, cfs_shown (s));
  end
  for i = 1:numel (fields)
    f = fields{i};
    if (~ isfield (s, f))
      error ('tolvexan:badArgument', '%s: %s needs the field %s', fn, where, f);
    end
    for j = 1:numel (s)
      v = s(j).(f);
      switch (kinds{i})
        case 'text'
          ok = ischar (v) && (isrow (v) || isempty (v));
          want = 'a text';
        case 'number'
          ok = isnumeric (v) && isscalar (v) && isreal (v) && ~ issparse (v);
          want = 'a real number';
        case 'value'
          ok = (ischar (v) && (isrow (v) || isempty (v))) || (isnumeric (v) && isempty (v)) ...
               || (isnumeric (v) && isscalar (v) && isreal (v) && ~ issparse (v));
          want = 'a text or a real number';
        case 'struct'
          ok = isstruct (v);
          want = 'a struct array';
        case 'cell'
          ok = iscell (v);
          want = 'a cell';
        otherwise
          ok = (isnumeric (v) || islogical (v)) && isreal (v) && ~ issparse (v) ...
               && (isvector (v) || isempty (v));
          want = 'a real vector';
      end
      if (~ ok)
        at = '';
        if (numel (s) > 1)
          at = sprintf ('(%d)', j);
        end
        error ('tolvexan:badArgument', '%s: %s%s.%s must be %s, not %s', fn, where, at, f, want, ...
               cfs_shown (v));
      end
    end
  end
end

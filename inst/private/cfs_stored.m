function [y, nan] = cfs_stored (x, t, a, b, raw)
  % The stored values of physical values x (a block of a channel) under
  % scale a and offset b, as the doubles that the module converts exactly:
  % for integer type t rounded to nearest and saturated to its range, for
  % single and double the value that reads back as x wherever one exists.
  % raw: x already holds stored values. nan: x holds a NaN, which integer
  % storage cannot keep.
  y = double (x);
  scaled = ~ raw && (a ~= 1 || b ~= 0);
  if (scaled)
    y = (y - b) / a;
  end
  nan = false;
  if (t.integer)
    nan = any (isnan (y(:)));
    y = round (min (max (y, t.lo), t.hi));
  elseif (scaled)
    if (t.code == 5)
      y = double (single (y));
    end
    y = cfs_closest (y, double (x), a, b, t.code == 5);
  end
end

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
    y = closest (y, double (x), a, b, t.code == 5);
  end
end

function y = closest (y, x, a, b, single_)
  % (x - b) / a can miss the stored value that reads back as x: by the
  % rounding of its own steps, which a correction by the residual mends,
  % or by an ulp or two, which the neighbours mend.
  miss = find (y * a + b ~= x & isfinite (x));
  for k = [0, 0, 1, -1, 2, -2]
    if (isempty (miss))
      break;
    end
    if (k == 0)
      c = y(miss) + (x(miss) - (y(miss) * a + b)) / a;
    elseif (single_)
      c = double (single (y(miss)) + k * eps (single (y(miss))));
    else
      c = y(miss) + k * eps (y(miss));
    end
    if (single_)
      c = double (single (c));
    end
    hit = c * a + b == x(miss);
    y(miss(hit)) = c(hit);
    if (k == 0)
      y(miss(~ hit)) = c(~ hit);
    end
    miss = miss(~ hit);
  end
end

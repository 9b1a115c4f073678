function [a, b, extremes] = cfs_auto_scale (x, t)
  % A scale and offset, each a single-precision value as the file keeps
  % them, under which the finite values of x fill the range of integer
  % type t: the smallest is stored as t.lo and the largest as t.hi, and
  % every value within half a step (a / 2) of what is read back. Where the
  % offset's own rounding to single would move the extremes, the step
  % grows just enough to keep them inside. extremes: the smallest and
  % largest values, infinities included ([] for no values).
  lo = t.lo;
  hi = t.hi;
  mn = double (min (x(:)));
  mx = double (max (x(:)));
  extremes = [mn mx];
  if (~ (isfinite (mn) && isfinite (mx)))
    f = double (x(isfinite (x)));
    mn = min (f);
    mx = max (f);
  end
  if (isempty (mn))
    a = 1;
    b = 0;
    return;
  end
  if (mn == mx)
    if (mn == round (mn) && mn >= lo && mn <= hi)
      a = 1;
      b = 0;
    else
      % One value: stored as 0, read back as the nearest single.
      b = double (single (mn));
      a = max (1, double (eps (single (abs (mn)))));
    end
    return;
  end
  centre = (mn + mx) / 2;
  mid = (lo + hi) / 2;
  span = mx - mn;
  slack = abs (centre - mid * span / (hi - lo)) * 2^-24;
  a = (span + 2 * slack) / (hi - lo);
  as = double (single (a));
  if (as < a)
    as = double (single (as + double (eps (single (as)))));
  end
  a = as;
  b = double (single (centre - mid * a));
end

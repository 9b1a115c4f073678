function [a, b, extremes] = cfs_auto_scale (x, t)
  % A scale and offset, each a single-precision value as the file keeps
  % them, under which the finite values of x fill the range of integer
  % type t: the smallest is stored as t.lo and the largest as t.hi, and
  % every value within half a step (a / 2) of what is read back. Where the
  % offset's own rounding to single would move the extremes, the step
  % grows just enough to keep them inside. extremes: the smallest and
  % largest values, infinities included ([] for no values). x is one
  % channel's vector, or a cell of many channels' vectors of doubles, none
  % empty: then a and b have one entry per channel, and extremes one row
  % [smallest largest] per channel.
  if (isempty (x))
    a = 1;
    b = 0;
    extremes = [];
    return;
  end
  if (~ iscell (x))
    x = {x};
  end
  lo = t.lo;
  hi = t.hi;
  mn = double (cellfun (@min, x));
  mx = double (cellfun (@max, x));
  extremes = [mn(:), mx(:)];
  none = false (size (mn));
  for k = find (~ (isfinite (mn) & isfinite (mx)))
    f = double (x{k}(isfinite (x{k})));
    none(k) = isempty (f);
    if (~ none(k))
      mn(k) = min (f);
      mx(k) = max (f);
    end
  end
  a = ones (size (mn));
  b = zeros (size (mn));
  one = ~ none & mn == mx;
  % One value: stored as itself where it can be, else as 0, read back as
  % the nearest single.
  k = one & ~ (mn == round (mn) & mn >= lo & mn <= hi);
  b(k) = double (single (mn(k)));
  a(k) = max (1, double (eps (single (abs (mn(k))))));
  k = ~ (none | one);
  if (any (k))
    centre = (mn(k) + mx(k)) / 2;
    mid = (lo + hi) / 2;
    span = mx(k) - mn(k);
    slack = abs (centre - mid * span / (hi - lo)) * 2^-24;
    want = (span + 2 * slack) / (hi - lo);
    as = double (single (want));
    up = as < want;
    as(up) = double (single (as(up) + double (eps (single (as(up))))));
    a(k) = as;
    b(k) = double (single (centre - mid * as));
  end
end

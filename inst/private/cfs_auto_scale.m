function [a, b, extremes] = cfs_auto_scale (x, t, ends)
  % A scale and offset, each a single-precision value as the file keeps
  % them, under which the finite values of x fill the range of integer
  % type t: the smallest is stored as t.lo and the largest as t.hi, and
  % every value within half a step (a / 2) of what is read back. Where the
  % offset's own rounding to single would move the extremes, the step
  % grows just enough to keep them inside. extremes: the smallest and
  % largest values, infinities included ([] for no values). x is one
  % channel's vector, or a cell of many channels' vectors of doubles, none
  % empty: then a and b have one entry per channel, and extremes one row
  % [smallest largest] per channel. ends, when given: those extremes,
  % found already (as cfs_native('extremes') finds them).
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
  if (nargin < 3)
    [mn, mx] = ends_of (x);
    extremes = [mn(:), mx(:)];
  else
    extremes = ends;
    mn = reshape (ends(:, 1), size (x));
    mx = reshape (ends(:, 2), size (x));
  end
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

function [mn, mx] = ends_of (x)
  % The smallest and largest value of each vector of cell x, as doubles
  % (NaN ignored, as min and max do). Runs of column vectors of doubles of
  % one length are joined and searched a run at a time, without a call per
  % vector; the rest one by one.
  mn = zeros (size (x));
  mx = zeros (size (x));
  lengths = cellfun ('size', x, 1);
  fast = cellfun ('isclass', x, 'double') & cellfun ('size', x, 2) == 1 & lengths > 0;
  block = 65536;
  i = 1;
  n = numel (x);
  while (i <= n)
    if (~ fast(i))
      mn(i) = double (min (x{i}));
      mx(i) = double (max (x{i}));
      i = i + 1;
      continue;
    end
    % The run: vectors like the i-th, to about `block` values.
    e = min (n, i + max (0, floor (block / lengths(i)) - 1));
    same = fast(i:e) & lengths(i:e) == lengths(i);
    if (~ all (same))
      e = i + find (~ same, 1) - 2;
    end
    v = reshape (vertcat (x{i:e}), lengths(i), []);
    mn(i:e) = min (v, [], 1);
    mx(i:e) = max (v, [], 1);
    i = e + 1;
  end
end

%!test
%! % The extremes of many vectors, joined in runs or one by one: columns of
%! % one and of other lengths, rows, singles, NaN and infinities.
%! x = {[1; 5; -2], [0; 0; 0], [NaN; 3; 4], [7; 8], (1:3)', single([2; -9]), [Inf; 1; 2], [NaN; NaN; NaN]};
%! x = [x, num2cell(reshape (1:2e5, 1000, []), 1), {[5; 2], [1; 9]}];
%! t = cfs_types (2);
%! [a, b, e] = cfs_auto_scale (x, t);
%! want = [cellfun(@(v) double (min (v)), x(:)), cellfun(@(v) double (max (v)), x(:))];
%! assert (isequaln (e, want));
%! for k = [1 3 5 6 7 100 numel(x)]
%!   [ak, bk, ek] = cfs_auto_scale (x{k}, t);
%!   assert (isequaln ([ak, bk, ek], [a(k), b(k), e(k, :)]), sprintf ('vector %d', k));
%! end

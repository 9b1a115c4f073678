function cfs_float_fits (x, t, a, b, what, bad)
  % Refuses, through bad, physical values x of a single or double channel
  % whose stored values (x - b) / a, in the class of type t, pass its
  % range: they would be stored as infinities and read back as such, or as
  % NaN. Infinite and NaN values of x stay what they are and pass. The map
  % is monotonic, so the extremes decide.
  mx = max (x(:));
  mn = min (x(:));
  if (~ (isfinite (mx) && isfinite (mn)))
    f = x(isfinite (x));
    if (isempty (f))
      return;
    end
    mx = max (f);
    mn = min (f);
  end
  ends = (double ([mn mx]) - b) / a;
  if (t.code == 5)
    ends = double (single (ends));
  end
  if (~ all (isfinite (ends)))
    v = mx;
    if (~ isfinite (ends(1)))
      v = mn;
    end
    bad ('%s holds %g, whose stored value (x - yOffset) / yScale under yScale %g and yOffset %g passes the range of %s', ...
         what, v, a, b, t.class);
  end
end

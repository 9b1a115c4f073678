function y = cfs_closest (y, x, a, b, single_)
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

function value = cfs_var_checked (value, p, what, bad)
  % A value as the module hands it over: a text within the variable's
  % size, or a number that its type holds (whole numbers are rounded to
  % the nearest, and must fit).
  if (p.type == 7)
    if (~ (ischar (value) && (isrow (value) || isempty (value))))
      bad ('%s is of type 7 and needs a text, not %s', what, cfs_shown (value));
    end
    if (numel (value) > max (p.size, 0))
      bad ('%s ''%s'' is longer than its size, %d', what, value, p.size);
    end
    if (any (value == 0))
      bad ('%s must not contain a zero character', what);
    end
    value = reshape (value, 1, []);
    return;
  end
  if (~ ((isnumeric (value) || islogical (value)) && isscalar (value) && isreal (value) ...
         && ~ issparse (value)))
    bad ('%s is of type %d and needs one real number, not %s', what, p.type, cfs_shown (value));
  end
  value = double (value);
  t = cfs_types (p.type);
  if (p.type == 5 && isfinite (value) && ~ isfinite (single (value)))
    bad ('%s is %g, outside the range of single', what, value);
  end
  if (t.integer)
    value = round (value);
    if (~ (value >= t.lo && value <= t.hi))
      bad ('%s is %g, outside the range of %s', what, value, t.class);
    end
  end
end

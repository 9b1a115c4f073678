function value = cfs_var_checked (value, p, what, bad)
  % A value as the module hands it over: a text within the variable's
  % size, or a number that its type holds (whole numbers are rounded to
  % the nearest, and must fit).
  if (p.type == 7)
    if (~ (ischar (value) && (isrow (value) || isempty (value))))
      bad ('%s is of type 7 and needs a text', what);
    end
    if (numel (value) > max (p.size, 0))
      bad ('%s ''%s'' is longer than its size, %d', what, value, p.size);
    end
    value = reshape (value, 1, []);
    return;
  end
  if (~ ((isnumeric (value) || islogical (value)) && isscalar (value) && isreal (value)))
    bad ('%s is of type %d and needs one real number', what, p.type);
  end
  value = double (value);
  t = cfs_types (p.type);
  if (t.integer)
    value = round (value);
    if (~ (value >= t.lo && value <= t.hi))
      bad ('%s is %g, outside the range of %s', what, value, t.class);
    end
  end
end

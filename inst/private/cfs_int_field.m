function v = cfs_int_field (s, name, default, lo, hi, what, bad)
  % Whole-number field `name` of s (default when missing or empty) from
  % lo to hi; `what` names it in the error raised through bad.
  v = default;
  if (isfield (s, name) && ~ isempty (s.(name)))
    v = s.(name);
  end
  if (~ (isnumeric (v) && isscalar (v) && isreal (v) && ~ issparse (v) && v == fix (v) ...
         && v >= lo && v <= hi))
    bad ('%s must be a whole number from %d to %d, not %s', what, lo, hi, cfs_shown (v));
  end
  v = double (v);
end

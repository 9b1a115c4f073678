function v = cfs_flag (v, what, bad)
  % A yes-or-no value: true or false, or the number 1 or 0. Anything else
  % (NaN, 2, a complex number, a text) is an error raised through bad,
  % `what` naming it.
  if (~ ((islogical (v) || (isnumeric (v) && isreal (v))) && isscalar (v) && ~ issparse (v) ...
         && (v == 0 || v == 1)))
    bad ('%s must be true or false, not %s', what, cfs_shown (v));
  end
  v = logical (v);
end

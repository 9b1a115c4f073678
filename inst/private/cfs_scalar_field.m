function v = cfs_scalar_field (s, name, what, bad)
  % Number field `name` of s: [] when missing or empty, else one finite
  % real number (a full numeric scalar), as a double; `what` names it in
  % the error raised through bad.
  v = [];
  if (isfield (s, name) && ~ isempty (s.(name)))
    v = s.(name);
    if (~ (isnumeric (v) && isscalar (v) && isreal (v) && ~ issparse (v) && isfinite (v)))
      bad ('%s must be one finite real number, not %s', what, cfs_shown (v));
    end
    v = double (v);
  end
end

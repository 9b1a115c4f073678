function v = cfs_text_field (s, name, default, most, what, bad)
  % Text field `name` of s (default when missing or empty), at most
  % `most` characters and without a zero character, which would end the
  % stored text early; `what` names it in the error raised through bad.
  v = default;
  if (isfield (s, name) && ~ isempty (s.(name)))
    v = s.(name);
  end
  v = cfs_text_checked (v, most, what, bad);
end

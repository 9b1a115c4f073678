function v = cfs_text_field (s, name, default, most, what, bad)
  % Text field `name` of s (default when missing or empty), at most
  % `most` characters; `what` names it in the error raised through bad.
  v = default;
  if (isfield (s, name) && ~ isempty (s.(name)))
    v = s.(name);
  end
  if (~ (ischar (v) && (isrow (v) || isempty (v))))
    bad ('%s must be a text', what);
  end
  if (numel (v) > most)
    bad ('%s ''%s'' is longer than %d characters', what, v, most);
  end
  v = reshape (v, 1, []);
end

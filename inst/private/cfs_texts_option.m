function c = cfs_texts_option (v, what, bad)
  % Option `what` of cfswrite, a text or a cell of texts, as a row cell of
  % texts ('' gives none); anything else is an error raised through bad.
  if (ischar (v) && (isrow (v) || isempty (v)))
    c = cfs_cellstr (v);
  elseif (iscell (v) && all (cellfun (@(t) ischar (t) && (isrow (t) || isempty (t)), v(:))))
    c = reshape (v, 1, []);
  else
    bad ('%s must be a text or a cell of texts, not %s', what, cfs_shown (v));
  end
end
